// "/keep": a set's settings taken from its mods' config.json files (a set
// saved) or given by the page (a set file imported), replacing the set's
// store; "/copies": a set's copies as text, for its set file.
#pragma once

#include <string>

#include "endpoint.h"

nlohmann::json handleKeep(const Request& req);
nlohmann::json handleCopies(const Request& req);

inline constexpr Endpoint kKeepEndpoint{"/keep", BodyRead::Capped, handleKeep, false};
inline constexpr Endpoint kCopiesEndpoint{"/copies", BodyRead::Capped, handleCopies, false};
