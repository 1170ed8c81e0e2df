// "开始游戏": "/play" starts SMAPI's launcher beside the Mods folder, on its
// own, in the game folder; "/game" tells whether the game runs and whether
// it can be started, and while the page follows SMAPI's log, the part of it
// written since the page last asked, never the whole file again.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "context.h"
#include "endpoint.h"

// The most of the log one "/game" answer carries; the page asks again at once
// for the rest.
constexpr std::uint64_t kFollowPiece = 1 << 20;

struct GameRequest {
  std::string path, log;
  std::optional<std::uint64_t> from;  // follow the log from this byte
  bool end = false;                   // or from its end, as it is now
  std::int64_t since = 0;             // a log not written after this (seconds) is the last run's
};
// Null leaves a field empty; any other JSON type than the field's own
// refuses the body.
std::optional<GameRequest> decodeGame(std::string_view body);

// Why "开始游戏" can't start the game now ("" when it can): the Mods folder
// not the one scanned, the game running, the launcher missing.
std::string playRefusal(Context& ctx, const std::string& mods, std::optional<bool> running);

nlohmann::json handleGame(const Request& req);
nlohmann::json handlePlay(const Request& req);

inline constexpr Endpoint kGameEndpoint{"/game", BodyRead::Capped, handleGame, false};
inline constexpr Endpoint kPlayEndpoint{"/play", BodyRead::Capped, handlePlay, false};
