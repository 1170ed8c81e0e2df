// Which Mods folder to work on, whether a path is one, and which names may
// stand for a mod folder inside it.
#pragma once

#include <string>

#include "context.h"

// The current Mods path, else the first Steam candidate that is installed,
// else "". Holds the path lock for reading throughout.
std::string detect(Context& ctx);
// The first Steam candidate that is installed, else "": a search afresh,
// whatever the current path.
std::string findInstalled();
// An absolute path named Mods (any case), a real folder, beside SMAPI's
// launcher.
bool installed(const std::string& path);
// Whether name may stand for a mod folder below mods: its parts, split by
// "/" (and "\" on Windows), each non-empty and not hidden; every part but the
// last a real folder; the last one free or a real folder.
bool valid(const std::string& mods, const std::string& name);
// The Mods folder the state document at statePath names by its "path" (a
// Mods folder, or a game folder standing for its Mods), as the page saved
// it after its latest scan; "" when it names none.
std::string namedMods(const std::string& statePath);
extern const char kPathChanged[];  // "路径已变动，请重新扫描"
// Whether path is the Mods folder the page scanned, byte for byte.
bool scannedMods(Context& ctx, const std::string& path);
// Makes path the current Mods path, under the path lock for writing.
void storeModsPath(Context& ctx, const std::string& path);
