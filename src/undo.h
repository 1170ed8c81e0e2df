// "/undo" reverses the last completed change to the Mods folder, as a
// change run of its own, when the disk still looks as that change left it;
// "/last" tells the page what that change was, and, once, that a change cut
// short by a crash was rolled back or that the journal could not be checked.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "context.h"
#include "endpoint.h"
#include "journal.h"
#include "refusal.h"

// The renames that reverse a completed change, checked against the disk:
// every folder the change made must be there and every place it emptied
// still free. A folder that came from staging goes into a backup folder
// under backupRoot instead. The moves into out, unless refused.
Refusal reversalOf(const Change& done, const std::string& backupRoot, std::vector<Move>& out);

// What the page is told of a change: its kind, time and what it was.
nlohmann::json describe(const Change& c);

nlohmann::json handleUndo(const Request& req);
nlohmann::json handleLast(const Request& req);

inline constexpr Endpoint kUndoEndpoint{"/undo", BodyRead::Capped, handleUndo, false};
inline constexpr Endpoint kLastEndpoint{"/last", BodyRead::Capped, handleLast, false};
