// Where each part of an archive goes in the Mods folder, decided before
// anything is written: each mod root into the installed mod of its ID or a
// new folder, a new pack whole, loose files into the installed mod they name
// (an overlay) or nowhere (listed), and the installed parts of a pack that
// the new version no longer has. The same plan answers a dry run.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "archive_layout.h"
#include "entry_name.h"
#include "manifest.h"
#include "mod_roots.h"
#include "refusal.h"

struct PlanRoot {
  Parts prefix;  // empty for the archive's top
  ManifestInfo info;
  std::vector<std::string> files = {};  // its files, by their paths below it with "/"
};

struct PlanInput {
  std::vector<PlanRoot> roots;
  std::vector<Parts> loose;  // files outside every root, macOS's junk left out
  std::string stem;          // the folder of a root at the archive's top
  // Each root replaces the installed mod of its ID whole, never laid over
  // it: a backup put back.
  bool whole = false;
};

constexpr std::size_t kIgnoredListed = 20;
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

struct Placement {
  struct Root {
    Parts target;            // below Mods, as on disk
    bool old = false;        // replaces the installed mod at target
    std::string from;        // its version
    std::size_t pack = kNone;  // written by that new pack's folder, not by itself
    std::vector<std::string> spare;  // switched-off copies of its ID, left as they are
    // Set when its files are laid over the installed mod (whose manifest
    // this is) instead of replacing it: it lacks what the installed copy
    // needs to load, or a reinstall of the same version would drop files.
    std::optional<ManifestInfo> over;
    std::vector<std::size_t> overlay;  // loose files landing in it, with landing
    std::vector<Parts> overlayRest;
  };
  struct Pack {
    std::string folder;  // the archive's top folder, the same name in Mods
    std::vector<std::size_t> loose;  // its loose files, written with it
  };
  struct Overlay {
    std::size_t installed = 0;  // index into the installed mods
    Parts target;
    ManifestInfo info;
    std::vector<std::size_t> files;  // loose files
    std::vector<Parts> rest;         // each one's parts below target
  };
  std::vector<Root> roots;  // one per archive root, in order
  std::vector<Pack> packs;
  std::vector<Overlay> overlays;
  std::vector<std::string> left;     // installed parts of the pack the archive lacks, "/"
  std::vector<std::size_t> ignored;  // loose files written nowhere
  Refusal refusal;
};

struct PlanWorld {
  std::vector<ModRoot> installed;  // the Mods folder's mod roots (with and without a manifest)
  // Whether anything is at parts below Mods.
  std::function<bool(const Parts&)> occupied;
  NameRules rules;
  // The files of installed mod i, by their paths below it with "/"; asked
  // only of the mods the archive's roots update.
  std::function<std::vector<std::string>(std::size_t)> filesOf = nullptr;
};

Placement placeArchive(const PlanInput& in, const PlanWorld& world);

// A mod root's path below Mods in its parts.
Parts relParts(const std::string& rel);
std::string slashJoin(const Parts& parts);
