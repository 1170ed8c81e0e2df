#include "apply.h"

#include "encode.h"
#include "members.h"
#include "mods_path.h"
#include "paths.h"

std::optional<ApplyRequest> decodeApply(std::string_view body) {
  ApplyRequest r;
  bool ok = decodeMembers(body, [&r](const std::string& k, const nlohmann::json& v) {
    if (equalFold(k, "path")) {
      return decodeText(v, r.path);
    } else if (equalFold(k, "off")) {
      return decodeNames(v, r.off);
    } else if (equalFold(k, "on")) {
      return decodeNames(v, r.on);
    } else if (equalFold(k, "name")) {
      return decodeText(v, r.name);
    }
    return true;
  });
  if (!ok) return std::nullopt;
  return r;
}

Refusal applySet(ChangeRun& run, const ApplyRequest& req) {
  std::vector<Move> moves;
  SwitchPlan plan(req.path);
  // Name by name, so that a refusal can say which folder it is about.
  for (bool on : {false, true}) {
    for (const std::string& name : on ? req.on : req.off) {
      if (Refusal no = plan.add(name, on, moves)) return no.about(name);
    }
  }
  for (const Move& m : moves) run.planRename(m.from, m.to);
  nlohmann::json about{{"off", req.off}, {"on", req.on}};
  // The set's name, so that the undo can say which set it leaves.
  if (!req.name.empty()) about["name"] = req.name;
  return run.commit(std::move(about));
}

std::string handleApply(const Request& r) {
  std::optional<ApplyRequest> req = decodeApply(r.bytes);
  if (!req) return encode(errorAnswer(kPathChanged));
  ChangeRun run(r.ctx, req->path, ChangeKind::Apply);
  if (run.refusal()) return encode(errorAnswer(run.refusal().text()));
  if (Refusal no = applySet(run, *req)) return encode(errorAnswer(no.text()));
  return encode(nlohmann::json{{"ok", true}});
}
