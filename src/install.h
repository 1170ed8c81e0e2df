// "/install": the mods of an uploaded ZIP archive put into the Mods folder
// as one change, or with check=1 only checked and told.
#pragma once

#include <string>

#include "endpoint.h"

nlohmann::json handleInstall(const Request& req);

inline constexpr Endpoint kInstallEndpoint{"/install", BodyRead::Streamed, handleInstall, false};
