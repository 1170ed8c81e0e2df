#include "toggle.h"

#include <optional>
#include <utility>

#include "change.h"
#include "encode.h"
#include "members.h"
#include "mods_path.h"
#include "paths.h"

std::optional<ToggleRequest> decodeToggle(std::string_view body) {
  ToggleRequest r;
  bool ok = decodeMembers(body, [&r](const std::string& k, const nlohmann::json& v) {
    if (equalFold(k, "path")) {
      return decodeText(v, r.path);
    } else if (equalFold(k, "dirs")) {
      return decodeNames(v, r.dirs);
    } else if (equalFold(k, "on")) {
      return decodeFlag(v, r.on);
    }
    return true;
  });
  if (!ok) return std::nullopt;
  return r;
}

nlohmann::json toggle(Context& ctx, std::string_view body) {
  std::optional<ToggleRequest> req = decodeToggle(body);
  if (!req) return errorAnswer(kPathChanged);
  ChangeRun run(ctx, req->path, ChangeKind::Switch);
  if (run.refusal()) return errorAnswer(run.refusal().text());
  std::vector<Move> moves;
  SwitchPlan plan(req->path);
  for (const std::string& name : req->dirs)
    if (Refusal no = plan.add(name, req->on, moves)) return errorAnswer(no.text());
  for (const Move& m : moves) run.planRename(m.from, m.to);
  if (Refusal no = run.commit({{"dirs", req->dirs}, {"on", req->on}})) return errorAnswer(no.text());
  return {{"ok", true}};
}

nlohmann::json handleToggle(const Request& req) { return toggle(req.ctx, req.bytes); }
