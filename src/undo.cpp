#include "undo.h"

#include <set>

#include "change.h"
#include "encode.h"
#include "members.h"
#include "paths.h"
#include "platform/platform.h"
#include "tree.h"

namespace {

const char kNothing[] = "没有可以撤销的更改";
const char kMissing[] = "磁盘上的目录已和上次更改后不同，无法撤销：找不到 ";
const char kTaken[] = "磁盘上的目录已和上次更改后不同，无法撤销：已有 ";

bool undoable(const std::optional<Change>& c, const std::string& mods) {
  return c && c->state == ChangeState::Done && c->kind != ChangeKind::Undo && (mods.empty() || c->mods == mods);
}

}  // namespace

Refusal reversalOf(const Change& done, const std::string& backupRoot, std::vector<Move>& out) {
  // Places the reversal itself empties before it needs them.
  std::set<std::string> freed;
  for (std::size_t k = done.moves.size(); k-- > 0;) {
    const Move& m = done.moves[k];
    platform::Status now = platform::ownStatus(m.to);
    // A folder, or a regular file (a mod's settings a set switch wrote).
    if (now.err || (now.kind != 0 && now.kind != platform::kFolder)) return kMissing + m.to;
    std::string dest = m.from;
    // A staged folder outside Mods (a set's settings store) goes back to its stage.
    const std::string rel = m.staged ? native::relative(done.mods, m.to) : "";
    if (!rel.empty()) dest = native::join({backupRoot, rel});
    if (exists(dest) && !freed.count(dest)) return kTaken + dest;
    freed.insert(m.to);
    out.push_back({m.to, dest, false});
  }
  return {};
}

nlohmann::json describe(const Change& c) {
  nlohmann::json d = c.about.is_object() ? c.about : nlohmann::json::object();
  d["kind"] = kindText(c.kind);
  d["time"] = c.time;
  return d;
}

nlohmann::json handleUndo(const Request& req) {
  const std::string path = textMember(membersOf(req.bytes), "path");
  ChangeRun run(req.ctx, path, ChangeKind::Undo);
  if (run.refusal()) return errorAnswer(run.refusal().text());
  const std::optional<Change>& last = run.last();
  if (!undoable(last, path)) return errorAnswer(kNothing);
  std::string backup;
  for (const Move& m : last->moves) {
    if (!m.staged || !backup.empty()) continue;
    if (Refusal no = run.backupFolder(backup)) return errorAnswer(no.text());
  }
  std::vector<Move> moves;
  if (Refusal no = reversalOf(*last, backup, moves)) return errorAnswer(no.text());
  for (const Move& m : moves) run.planRename(m.from, m.to);
  if (Refusal no = run.commit(describe(*last))) return errorAnswer(no.text());
  return nlohmann::json{{"ok", true}, {"change", describe(*last)}};
}

nlohmann::json handleLast(const Request& req) {
  const std::string path = textMember(membersOf(req.bytes), "path");
  LastChange last = readLast(req.ctx);
  nlohmann::json answer = {{"change", undoable(last.change, path) ? describe(*last.change) : nlohmann::json()}};
  if (!last.notice.empty()) answer["notice"] = last.notice;
  return answer;
}
