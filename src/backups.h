// The store of backups of replaced mod folders: Mods/.burrow-backup/<local
// time YYYYMMDD-HHMMSS[-n]>/<the folder's path relative to Mods>, listed,
// new stamp folders made, the 3 newest of each mod kept, what a pruning cut
// short tidied. Only real folders with real stamps count, and no link is
// ever followed.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "journal.h"
#include "manifest.h"

constexpr std::size_t kBackupsKept = 3;
extern const char kBackupIsLink[];
extern const char kBackupNotFolder[];

struct Backup {
  std::string path;   // the backed-up mod folder
  std::string dir;    // its path relative to the backup folder: <stamp>/<path in Mods>
  std::string rel;    // its path relative to Mods when it was backed up
  std::string time;   // YYYY-MM-DD HH:MM:SS
  ManifestInfo info;
};

// Every backed-up mod with a readable manifest, newest first.
std::vector<Backup> backupsIn(const std::string& mods);

// Whether Mods/.burrow-backup is missing or a real folder, no link or
// junction: only then may a change put anything into it. The fault's text
// (a link, or something else than a folder), or null when it may.
const char* backupFolderFault(const std::string& mods);
bool backupFolderUsable(const std::string& mods);

// A backup folder for a change made now that no earlier change used.
std::string freshBackupRoot(const std::string& mods, const Stamp& now);

// Removes all but the 3 newest backups of each mod named by its ID key,
// each first renamed to a trash name so that one cut short is never
// listed, and the stamp folders left empty; trash an earlier removal left
// goes too.
void pruneBackups(const std::string& mods, const std::set<std::string>& keys);

// Removes what earlier prunings cut short left in the backup folder: trash
// and stamp folders holding nothing but empty folders.
void tidyBackups(const std::string& mods);
