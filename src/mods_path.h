// Which Mods folder to work on, whether a path is one, and which names may
// stand for a mod folder inside it.
#pragma once

#include <string>

#include "context.h"

// The current Mods path, else the first Steam candidate that is installed,
// else "". Holds the path lock for reading throughout.
std::string detect(Context& ctx);
// An absolute path named Mods (any case), a real folder, beside SMAPI's
// launcher.
bool installed(const std::string& path);
// Whether name may be a mod folder name directly inside mods.
bool valid(const std::string& mods, const std::string& name);
// Makes path the current Mods path, under the path lock for writing.
void storeModsPath(Context& ctx, const std::string& path);

extern const char kOffPrefix[];  // ".burrow-off-"
bool hasOffPrefix(const std::string& name);
