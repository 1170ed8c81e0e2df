// "/apply": switching the Mods folder to a set of mods in one change run:
// the names of both lists checked before the first rename, then those to go
// off renamed first, so that the change goes in whole or not at all,
// survives a crash as a roll-back and can be undone.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "change.h"
#include "context.h"
#include "endpoint.h"
#include "set_settings.h"

struct ApplyRequest {
  std::string path;
  std::vector<std::string> off, on;
  std::string name;  // the set's name, kept for "/last"; may be empty
  // The set left, whose settings are saved first, and the set entered,
  // whose copies are written (set_settings.h); check: a dry run.
  SetSide leave, enter;
  bool check = false;
};

// Null leaves a field empty; any other JSON type than the field's own
// refuses the body.
std::optional<ApplyRequest> decodeApply(std::string_view body);

// The set switch made by the run, settings and all, unless refused; a dry
// run works out what the switch would do into plan and changes nothing.
// settings: the settings folder (settings_store.h), needed when a side
// names a set.
Refusal applySet(ChangeRun& run, const ApplyRequest& req, const std::string& settings = {},
                 SettingsPlan* plan = nullptr);

nlohmann::json handleApply(const Request& req);

inline constexpr Endpoint kApplyEndpoint{"/apply", BodyRead::Capped, handleApply, false};
