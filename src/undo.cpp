#include "undo.h"

#include <mutex>
#include <set>

#include "backups.h"
#include "encode.h"
#include "members.h"
#include "paths.h"
#include "platform/platform.h"
#include "toggle.h"
#include "tree.h"

namespace {

const char kNothing[] = "没有可以撤销的更改";
const char kMissing[] = "磁盘上的目录已和上次更改后不同，无法撤销：找不到 ";
const char kTaken[] = "磁盘上的目录已和上次更改后不同，无法撤销：已有 ";

bool undoable(const std::optional<Change>& c, const std::string& mods) {
  return c && c->state == "done" && c->kind != "undo" && (mods.empty() || c->mods == mods);
}

}  // namespace

Reversal reversalOf(const Change& done, const std::string& backupRoot) {
  Reversal r;
  // Places the reversal itself empties before it needs them.
  std::set<std::string> freed;
  for (std::size_t k = done.moves.size(); k-- > 0;) {
    const Move& m = done.moves[k];
    platform::Status now = platform::ownStatus(m.to);
    if (now.err || !(now.kind & platform::kFolder)) {
      r.error = kMissing + m.to;
      return r;
    }
    std::string dest = m.from;
    if (m.staged) {
      const std::string rel = native::relative(done.mods, m.to);
      dest = native::join({backupRoot, rel.empty() ? native::base(m.to) : rel});
    }
    if (exists(dest) && !freed.count(dest)) {
      r.error = kTaken + dest;
      return r;
    }
    freed.insert(m.to);
    r.moves.push_back({m.to, dest, false});
  }
  return r;
}

nlohmann::json describe(const Change& c) {
  nlohmann::json d = c.about.is_object() ? c.about : nlohmann::json::object();
  d["kind"] = c.kind;
  d["time"] = c.time;
  return d;
}

std::string handleUndo(const Request& req) {
  Context& ctx = req.ctx;
  const std::string path = textMember(membersOf(req.bytes), "path");
  if (std::string refusal = changeRefusal(ctx, path); !refusal.empty()) return encode(errorAnswer(refusal));
  std::lock_guard lock(ctx.switchLock);
  const std::string journal = journalPath(ctx);
  std::optional<Change> last = readJournal(journal);
  if (!undoable(last, path)) return encode(errorAnswer(kNothing));
  const Stamp now = stampNow();
  Reversal r = reversalOf(*last, freshBackupRoot(path, now));
  if (!r.error.empty()) return encode(errorAnswer(r.error));
  for (const Move& m : r.moves) {
    if (platform::Error e = platform::makeFolders(native::parent(m.to))) return encode(errorAnswer(e.message));
  }
  Change undo;
  undo.kind = "undo";
  undo.mods = path;
  undo.time = now.text;
  undo.moves = std::move(r.moves);
  undo.about = describe(*last);
  if (std::string err = commitChange(journal, undo, changeRenamer()); !err.empty()) return encode(errorAnswer(err));
  return encode(nlohmann::json{{"ok", true}, {"change", describe(*last)}});
}

std::string handleLast(const Request& req) {
  Context& ctx = req.ctx;
  const std::string path = textMember(membersOf(req.bytes), "path");
  std::lock_guard lock(ctx.switchLock);
  const std::string journal = journalPath(ctx);
  std::optional<Change> last = readJournal(journal);
  nlohmann::json answer = {{"change", undoable(last, path) ? describe(*last) : nlohmann::json()}};
  if (last && last->state == "rolledback") {
    // Told once: the page shows it at its first look after the start.
    answer["notice"] = last->notice;
    last->state = "seen";
    writeJournal(journal, *last);
  }
  return encode(answer);
}
