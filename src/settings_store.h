// The settings a mod set keeps: a copy of each of its mods' config.json,
// in the state folder (never in Mods), one folder per set:
// <state folder>/settings/<set key>/ holding copies.json, the index, and
// each copy as a numbered file. A store is written whole into a new folder
// and renamed into place, so that a reader finds the old one or the new one.
#pragma once

#include <string>
#include <vector>

#include "context.h"
#include "platform/platform.h"
#include "refusal.h"

constexpr int kStoreVersion = 1;

// One mod's settings in a set.
struct Copy {
  std::string id;      // the mod's UniqueID
  std::string name;    // its Name, for the page
  std::string folder;  // its folder below Mods when the copy was taken, "/" between parts
  std::string file;    // the file's own name, "config.json" in any letter case
  std::string bytes;
  bool operator==(const Copy&) const = default;
};

extern const char kBadStoreKey[];  // "组合的设置记录无法识别"

std::string settingsFolder(const Context& ctx);
// A set's key: 16 lowercase hex digits.
bool storeKey(const std::string& key);
std::string newStoreKey();
std::string storePath(const std::string& settings, const std::string& key);

// Whether name is SMAPI's settings file, any letter case.
bool configName(const std::string& name);

// A mod folder's config.json: found (its own name and bytes), absent, or a
// failure (unreadable, a link, larger than 4 MiB).
struct ModConfig {
  bool found = false;
  std::string file, bytes;
  platform::Error err;
};
ModConfig readConfig(const std::string& modFolder);

// The copies of a store into out; none when it is missing. An unreadable
// store is refused.
Refusal readStore(const std::string& store, std::vector<Copy>& out);
// Writes the copies into folder, made when missing.
platform::Error writeStore(const std::string& folder, const std::vector<Copy>& copies);

// A store replaced outside a change (a set saved or imported): written into
// a new folder, the old one renamed aside, the new one into its place, the
// old one removed. A store found missing with its aside copy present (a
// replacement cut short) is moved back first.
Refusal replaceStore(const std::string& settings, const std::string& key, const std::vector<Copy>& copies);
// Moves back a store a replacement cut short.
void settleStore(const std::string& settings, const std::string& key);

// Removes what earlier changes and replacements left in the settings folder
// (their stages and the stores they set aside), except the paths named in
// keep (those the last change may still need for its undo).
void tidyStores(const std::string& settings, const std::vector<std::string>& keep);
