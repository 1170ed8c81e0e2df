// "/apply": switching the Mods folder to a set of mods in one change: the
// names of both lists checked before the first rename, then those to go
// off renamed first, all journalled, so that the change goes in whole or
// not at all, survives a crash as a roll-back and can be undone.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "context.h"
#include "endpoint.h"
#include "journal.h"

struct ApplyRequest {
  std::string path;
  std::vector<std::string> off, on;
};

// Null leaves a field empty; any other JSON type than the field's own
// refuses the body.
std::optional<ApplyRequest> decodeApply(std::string_view body);

// Under the switch lock: "" or the error text.
std::string applySet(Context& ctx, const ApplyRequest& req, const Renamer& rename);

std::string handleApply(const Request& req);

inline constexpr Endpoint kApplyEndpoint{"/apply", BodyRead::Capped, handleApply, false};
