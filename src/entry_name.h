// Which names of a ZIP archive's entries may be unpacked into a folder, on
// every system: both '/' and '\' separate parts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "paths.h"

// An entry name split into its parts; a trailing separator marks a folder.
struct EntryPath {
  std::vector<std::string> parts;
  bool folder = false;
};
EntryPath splitEntry(std::string_view name);

// Why the entry name can't be written below a folder, in a few Chinese
// words; "" when it can.
std::string nameFault(std::string_view name, const NameRules& rules);
