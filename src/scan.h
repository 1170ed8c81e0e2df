// "/scan": every manifest text under the Mods folder, the walk's problems,
// SMAPI's log with its time stamp and, when SMAPI left one beside the log,
// its crash file with its time stamp ("crash", "crashstamp").
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "context.h"

std::string scanEndpoint(Context& ctx, std::string_view body);
// The scan result, or {"error": ...}. Empty arguments stand for detect's
// answer and the default log path.
nlohmann::json scan(Context& ctx, std::string mods, std::string log);
