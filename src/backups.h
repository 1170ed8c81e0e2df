// The backups of replaced mod folders: Mods/.burrow-backup/<local time
// YYYYMMDD-HHMMSS>/<the folder's path relative to Mods>, the 3 newest of
// each mod kept, and "/backups", which lists a mod's backups for the page.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "context.h"
#include "endpoint.h"
#include "journal.h"
#include "manifest.h"

constexpr std::size_t kBackupsKept = 3;
extern const char kBackupFolder[];  // ".burrow-backup"

struct Backup {
  std::string path;   // the backed-up mod folder
  std::string dir;    // its path relative to the backup folder: <stamp>/<path in Mods>
  std::string rel;    // its path relative to Mods when it was backed up
  std::string time;   // YYYY-MM-DD HH:MM:SS
  ManifestInfo info;
};

// Every backed-up mod with a readable manifest, newest first.
std::vector<Backup> backupsIn(const std::string& mods);

// A backup folder for a change made now that no earlier change used.
std::string freshBackupRoot(const std::string& mods, const Stamp& now);

// Removes all but the 3 newest backups of each mod named by its ID key,
// and the folders left empty by that, only inside the backup folder.
void pruneBackups(const std::string& mods, const std::set<std::string>& keys);

std::string handleBackups(const Request& req);

inline constexpr Endpoint kBackupsEndpoint{"/backups", BodyRead::Capped, handleBackups, false};
