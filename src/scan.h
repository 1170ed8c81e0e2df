// "/scan": every manifest text under the Mods folder, the walk's problems,
// SMAPI's log with its time stamp and, when SMAPI left one beside the log,
// its crash file with its time stamp ("crash", "crashstamp"); "/log": the
// log's part alone, for a page that asked the scan to leave it out.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "context.h"
#include "encode.h"
#include "endpoint.h"

// SMAPI's log where SMAPI writes it: %APPDATA%\StardewValley\ErrorLogs\SMAPI-latest.txt.
std::string defaultLogPath();
// The crash file SMAPI leaves beside its log.
extern const char kCrashName[];  // "SMAPI-crash.txt"

// A scan's answer, or {"error": ...}, with its long texts (the log's, the
// crash file's) kept apart, to be escaped only as they are written; without
// withLogText they are left out, and the log's file is not read.
struct Scanned {
  nlohmann::json answer;
  Texts texts;
};
// Empty arguments stand for detect's answer and the default log path. stop,
// asked now and then, ends the walk early (a client that has gone).
Scanned scanParts(Context& ctx, std::string mods, std::string log, bool withLogText,
                  std::function<bool()> stop = {});
// The scan result as one value, texts and all.
nlohmann::json scan(Context& ctx, std::string mods, std::string log);

// "/scan": {"path", "log"}, and "logText": false to leave the texts out.
std::shared_ptr<const Pieces> scanAnswer(const Request& req);
// "/log": the same body; the log's part of the scan answer alone ("log",
// "stamp", "crash", "crashstamp").
std::shared_ptr<const Pieces> logAnswer(const Request& req);

inline constexpr Endpoint kScanEndpoint{"/scan", BodyRead::Capped, nullptr, false, scanAnswer};
inline constexpr Endpoint kLogEndpoint{"/log", BodyRead::Capped, nullptr, false, logAnswer};
