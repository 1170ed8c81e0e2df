// The settings part of a set switch ("/apply" with "leave" and "enter"):
// the settings of the set being left saved into its store, and the copies
// of the set switched to written into its mods, as renames of the same
// change run as its folders, so that the whole switch goes in, rolls back
// or is undone as one.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "change.h"
#include "refusal.h"
#include "settings_store.h"

// A set's mods as the page found them installed: UniqueID, Name and the
// folder below Mods without the off-prefix.
struct SetMod {
  std::string id, name, dir;
};
struct SetSide {
  std::string set;  // the set's store key; "" when it keeps no settings
  std::vector<SetMod> mods;
};
// {"set", "mods": [{"UniqueID", "Name", "dir"}]}; false for anything else.
bool decodeSetSide(const nlohmann::json& v, SetSide& out);

// A folder name with "/" between its parts, as a copy records it.
std::string slashed(const std::string& dir);
// The config.json of a set's mod, in its folder switched on or off, unless
// refused (a name that is no mod folder, a folder gone, an unreadable file).
Refusal configOf(const std::string& mods, const SetMod& m, ModConfig& out);

struct SettingsPlan {
  std::size_t saved = 0;    // the left set's copies taken from its mods now
  std::size_t written = 0;  // the entered set's copies whose mod is installed
  std::vector<Copy> kept;   // the entered set's copies whose mod is not (bytes left out)
};

// Plans the settings moves into the run, after its folder renames: leave's
// mods' config.json files into a new store that replaces leave's (copies of
// its mods not installed kept as they were), then each copy of enter into
// its mod, the file it replaces into the change's backup. A dry run works
// it out without staging anything.
Refusal planSettings(ChangeRun& run, const std::string& settings, const SetSide& leave, const SetSide& enter,
                     bool dry, SettingsPlan& plan);
