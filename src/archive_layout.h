// What the folders of a mod archive are, as a player unpacking it by hand
// would see them: the mod roots (a folder with a manifest, nothing below it
// another mod), packs (a folder holding several mods, installed whole),
// macOS's junk (never written), and where a file outside every mod goes
// (into an installed mod it names, or nowhere, said so).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

using Parts = std::vector<std::string>;

// __MACOSX folders, .DS_Store files and AppleDouble "._" files: what the
// Mac's own zip adds beside the real files.
bool isJunk(const Parts& parts);

// Of the folders holding a manifest.json (one per manifest, in archive
// order), the indices of those that are mod roots: no other one is a folder
// above it, and it is the first of its name. Letter case is ignored, as
// SMAPI ignores it on Windows.
std::vector<std::size_t> rootFolders(const std::vector<Parts>& manifestFolders);

// The first n parts as one key, letter case folded, each part followed by
// "/": folders compared as SMAPI compares them on Windows.
std::string folderKey(const Parts& parts, std::size_t n);

// Whether parts lie below (or are) the folder prefix, letter case ignored.
bool below(const Parts& parts, const Parts& prefix);

// The top folders of the archive that are packs: not a mod root themselves,
// holding two or more of the roots. In the order of their first root.
std::vector<std::string> packFolders(const std::vector<Parts>& roots);

// An installed mod folder, by its path below Mods as on disk.
struct InstalledRoot {
  Parts parts;
  bool off = false;  // switched off (its own folder or one above carries the off-prefix)
};

// Where a file outside every mod root of the archive lands in an installed
// mod: the mod (an index into installed) and the file's parts below it.
struct Landing {
  std::size_t root = 0;
  Parts rest;
};

// The installed mod a loose file belongs in: its path, as it is or below the
// archive's top folder, begins with the mod's path in Mods or with the mod's
// own folder name. The mod's folder decides, never whether the folders
// below it exist yet: a translation's new language folder goes in too.
// Several switched-on matches are no landing; a single switched-on match
// wins over switched-off ones.
std::optional<Landing> overlayLanding(const Parts& file, const std::vector<InstalledRoot>& installed);
