// The names of what this program makes inside the Mods folder, so that it
// can tell its own folders and files from the player's: only what carries
// one of these names is ever removed.
#pragma once

#include <string>

extern const char kStagePrefix[];   // ".burrow-stage-": a folder being filled, directly in Mods
extern const char kMarkerPrefix[];  // ".burrow-change-": the file naming a stage's change
extern const char kBackupFolder[];  // ".burrow-backup"
extern const char kTrashPrefix[];   // ".burrow-trash-": a backup on its way out
extern const char kOffPrefix[];     // ".burrow-off-": a mod folder switched off

bool isStageName(const std::string& name);
bool isTrashName(const std::string& name);
// A backup folder's name: a real local time YYYYMMDD-HHMMSS, optionally
// followed by "-n" (n from 2) for later changes within the same second.
bool isStampName(const std::string& name);
// The marker file's name for a change id.
std::string markerName(const std::string& id);
// 16 lower-case hex digits from the system's secure randomness: a change's
// id, a set's settings store.
std::string randomKey();

bool hasOffPrefix(const std::string& name);
// The off-prefix goes on, or comes off, the last part of a name only:
// Pack/Mod <-> Pack/.burrow-off-Mod.
std::string switchedOff(const std::string& name);
std::string switchedOn(const std::string& name);
