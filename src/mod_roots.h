// The mod folders below a folder as SMAPI finds them: a folder that holds a
// manifest.json is a mod, and nothing below it is another one.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "manifest.h"

struct ModRoot {
  std::string path;                  // the folder
  std::string rel;                   // relative to the base, native separators
  std::optional<ManifestInfo> info;  // nothing when the manifest can't be read
};

// Folders whose name begins with "." are passed over unless they carry the
// off-prefix, as the scan does, when hidden is false. Links are never
// entered; the base itself is never a mod.
std::vector<ModRoot> modRoots(const std::string& base, bool hidden);
