// "/backups" lists a mod's backups for the page; "/restore" puts one back
// into the Mods folder as an install of its own, the folder it replaces
// kept as a backup in turn.
#pragma once

#include <string>

#include "endpoint.h"

nlohmann::json handleBackups(const Request& req);
nlohmann::json handleRestore(const Request& req);

inline constexpr Endpoint kBackupsEndpoint{"/backups", BodyRead::Capped, handleBackups, false};
inline constexpr Endpoint kRestoreEndpoint{"/restore", BodyRead::Capped, handleRestore, false};
