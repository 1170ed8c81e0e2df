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
    } else if (equalFold(k, "leave")) {
      return decodeSetSide(v, r.leave);
    } else if (equalFold(k, "enter")) {
      return decodeSetSide(v, r.enter);
    } else if (equalFold(k, "check")) {
      return decodeFlag(v, r.check);
    }
    return true;
  });
  if (!ok) return std::nullopt;
  return r;
}

Refusal applySet(ChangeRun& run, const ApplyRequest& req, const std::string& settings, SettingsPlan* out) {
  SettingsPlan none;
  SettingsPlan& carried = out ? *out : none;
  std::vector<Move> moves;
  SwitchPlan plan(req.path);
  // Name by name, so that a refusal can say which folder it is about.
  for (bool on : {false, true}) {
    for (const std::string& name : on ? req.on : req.off) {
      if (Refusal no = plan.add(name, on, moves)) return no.about(name);
    }
  }
  for (const Move& m : moves) run.planRename(m.from, m.to);
  if (Refusal no = planSettings(run, settings, req.leave, req.enter, req.check, carried)) return no;
  if (req.check) return {};
  nlohmann::json about{{"off", req.off}, {"on", req.on}};
  // The set's name, so that the undo can say which set it leaves.
  if (!req.name.empty()) about["name"] = req.name;
  if (carried.saved || carried.written) about["settings"] = {{"saved", carried.saved}, {"written", carried.written}};
  return run.commit(std::move(about));
}

static nlohmann::json planAnswer(const SettingsPlan& plan, bool dry) {
  nlohmann::json kept = nlohmann::json::array();
  for (const Copy& c : plan.kept) kept.push_back({{"UniqueID", c.id}, {"Name", c.name}});
  nlohmann::json out = {{"ok", true}, {"saved", plan.saved}, {"written", plan.written}, {"kept", kept}};
  if (dry) out["dry"] = true;
  return out;
}

nlohmann::json handleApply(const Request& r) {
  std::optional<ApplyRequest> req = decodeApply(r.bytes);
  if (!req) return errorAnswer(kPathChanged);
  ChangeRun run(r.ctx, req->path, ChangeKind::Apply);
  if (run.refusal()) return errorAnswer(run.refusal().text());
  SettingsPlan plan;
  if (!req->leave.set.empty() || !req->enter.set.empty()) {
    // What earlier switches left in the settings folder, but what the last
    // change's undo needs.
    std::vector<std::string> keep;
    if (run.last())
      for (const Move& m : run.last()->moves) keep.insert(keep.end(), {m.from, m.to});
    if (run.last()) keep.insert(keep.end(), run.last()->stage.begin(), run.last()->stage.end());
    tidyStores(settingsFolder(r.ctx), keep);
  }
  if (Refusal no = applySet(run, *req, settingsFolder(r.ctx), &plan)) return errorAnswer(no.text());
  if (req->leave.set.empty() && req->enter.set.empty()) return nlohmann::json{{"ok", true}};
  return planAnswer(plan, req->check);
}
