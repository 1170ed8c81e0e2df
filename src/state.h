// "/load", "/save" and "/exit": the state file kept for the page, and the
// way out.
#pragma once

#include "endpoint.h"

std::shared_ptr<const Pieces> loadAnswer(const Request& req);
nlohmann::json handleSave(const Request& req);
nlohmann::json handleExit(const Request& req);

inline constexpr Endpoint kLoadEndpoint{"/load", BodyRead::Capped, nullptr, false, loadAnswer};
inline constexpr Endpoint kSaveEndpoint{"/save", BodyRead::Capped, handleSave, false};
inline constexpr Endpoint kExitEndpoint{"/exit", BodyRead::Capped, handleExit, true};
