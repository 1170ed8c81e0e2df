// "/toggle": switching mod folders off and on by renaming them.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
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
// A JSON array of folder names (null standing for ""); false for any other
// value.
bool decodeNames(const nlohmann::json& v, std::vector<std::string>& out);

// Whether path is the Mods folder the page scanned, byte for byte.
bool scannedMods(Context& ctx, const std::string& path);
// The tests every change to the Mods folder begins with: the path is the
// Mods folder the page scanned, and the game is not running. "" when they
// pass, else the text to answer.
std::string changeRefusal(Context& ctx, const std::string& path);
extern const char kPathChanged[];

nlohmann::json toggle(Context& ctx, std::string_view body);
// Checks each name of the batch and appends its (source, target) pair;
// the error text at the first name that fails, else "".
std::string planMoves(const std::string& mods, const std::vector<std::string>& dirs, bool on,
                      std::vector<std::pair<std::string, std::string>>& moves);
// Renames the whole batch or none of it; "" on success, else the error text.
std::string moveMods(Context& ctx, const std::string& mods, const std::vector<std::string>& dirs,
                     bool on);

std::string handleToggle(const Request& req);

inline constexpr Endpoint kToggleEndpoint{"/toggle", BodyRead::Capped, handleToggle, false};
