// "/toggle": switching mod folders off and on by renaming them, the whole
// batch as one change run.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "context.h"
#include "endpoint.h"

struct ToggleRequest {
  std::string path;
  std::vector<std::string> dirs;
  bool on = false;
};

// The request body: null leaves a field as it is; any other JSON type than
// the field's own refuses the whole body.
std::optional<ToggleRequest> decodeToggle(std::string_view body);

// The whole batch or none of it: {"ok": true} or {"error": text}.
nlohmann::json toggle(Context& ctx, std::string_view body);

nlohmann::json handleToggle(const Request& req);

inline constexpr Endpoint kToggleEndpoint{"/toggle", BodyRead::Capped, handleToggle, false};
