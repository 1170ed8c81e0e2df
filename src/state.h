// "/load", "/save" and "/exit": the state file kept for the page, and the
// way out.
#pragma once

#include "endpoint.h"

std::string handleLoad(const Request& req);
std::string handleSave(const Request& req);
std::string handleExit(const Request& req);

inline constexpr Endpoint kLoadEndpoint{"/load", BodyRead::Capped, handleLoad, false};
inline constexpr Endpoint kSaveEndpoint{"/save", BodyRead::Capped, handleSave, false};
inline constexpr Endpoint kExitEndpoint{"/exit", BodyRead::Capped, handleExit, true};
