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

struct ApplyRequest {
  std::string path;
  std::vector<std::string> off, on;
  std::string name;  // the set's name, kept for "/last"; may be empty
};

// Null leaves a field empty; any other JSON type than the field's own
// refuses the body.
std::optional<ApplyRequest> decodeApply(std::string_view body);

// The set switch made by the run, unless refused.
Refusal applySet(ChangeRun& run, const ApplyRequest& req);

std::string handleApply(const Request& req);

inline constexpr Endpoint kApplyEndpoint{"/apply", BodyRead::Capped, handleApply, false};
