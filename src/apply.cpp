#include "apply.h"

#include <mutex>

#include "encode.h"
#include "members.h"
#include "paths.h"
#include "toggle.h"

std::optional<ApplyRequest> decodeApply(std::string_view body) {
  ApplyRequest r;
  bool ok = decodeMembers(body, [&r](const std::string& k, const nlohmann::json& v) {
    if (equalFold(k, "path")) {
      return decodeText(v, r.path);
    } else if (equalFold(k, "off")) {
      return decodeNames(v, r.off);
    } else if (equalFold(k, "on")) {
      return decodeNames(v, r.on);
    }
    return true;
  });
  if (!ok) return std::nullopt;
  return r;
}

std::string applySet(Context& ctx, const ApplyRequest& req, const Renamer& rename) {
  std::lock_guard lock(ctx.switchLock);
  std::vector<std::pair<std::string, std::string>> pairs;
  // Name by name, so that a refusal can say which folder it is about.
  for (bool on : {false, true}) {
    for (const std::string& name : on ? req.on : req.off) {
      if (std::string err = planMoves(req.path, {name}, on, pairs); !err.empty()) return err + "：" + name;
    }
  }
  if (pairs.empty()) return "";
  Change change;
  change.kind = "apply";
  change.mods = req.path;
  change.time = stampNow().text;
  for (auto& [from, to] : pairs) change.moves.push_back({std::move(from), std::move(to), false});
  change.about = {{"off", req.off}, {"on", req.on}};
  return commitChange(journalPath(ctx), change, rename);
}

std::string handleApply(const Request& r) {
  std::optional<ApplyRequest> req = decodeApply(r.bytes);
  if (!req) return encode(errorAnswer(kPathChanged));
  if (std::string refusal = changeRefusal(r.ctx, req->path); !refusal.empty()) return encode(errorAnswer(refusal));
  std::string err = applySet(r.ctx, *req, changeRenamer());
  if (!err.empty()) return encode(errorAnswer(err));
  return encode(nlohmann::json{{"ok", true}});
}
