// "/scan": every manifest text under the Mods folder, the walk's problems,
// SMAPI's log with its time stamp and, when SMAPI left one beside the log,
// its crash file with its time stamp ("crash", "crashstamp").
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "context.h"
#include "endpoint.h"

// The scan result, or {"error": ...}. Empty arguments stand for detect's
// answer and the default log path.
nlohmann::json scan(Context& ctx, std::string mods, std::string log);

std::string handleScan(const Request& req);

inline constexpr Endpoint kScanEndpoint{"/scan", BodyRead::Capped, handleScan, false};
