// The few members of a mod's manifest.json the server needs to place an
// update, read as leniently as the page reads manifests: byte order marks,
// comments and trailing commas are allowed.
#pragma once

#include <optional>
#include <string>
#include <string_view>

struct ManifestInfo {
  std::string id;       // UniqueID as written (UniqueId when that is missing or empty)
  std::string name;     // Name, or ""
  std::string version;  // Version as text ("" when missing)
  // What the mod needs to load: a code mod's EntryDll, a content pack's
  // framework (ContentPackFor's UniqueID); "" when the manifest names none.
  std::string entryDll = {};
  std::string contentPackFor = {};
};

// Nothing when the text is not a JSON object even so, or has no UniqueID
// text with something besides blanks.
std::optional<ManifestInfo> readManifest(std::string_view text);

// The ID as mods are matched, here and on the page alike: blanks trimmed
// (those the script's trim() removes), letter case folded. The cases both
// sides must agree on are in tests/shared_rules.json.
std::string idKey(std::string_view id);

// The text with comments and the commas before a closing bracket removed,
// strings kept as they are.
std::string lenientJson(std::string_view text);
