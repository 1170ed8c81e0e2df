// What a Content Patcher pack changes, for the scan: the Target of each entry
// of Changes in its content.json and in the files its Include entries name,
// read as leniently as manifests and bounded, so that a large or hostile pack
// costs the scan little.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Include files are followed this many levels below content.json.
inline constexpr int kIncludeLevels = 2;
// What one pack's content.json and its includes may cost to read, together.
inline constexpr std::uint64_t kTargetBytes = 256 * 1024;
// Targets kept per pack, after duplicates are dropped.
inline constexpr std::size_t kMostTargets = 200;

// Whether a manifest's text names Content Patcher as the framework of its
// content pack (ContentPackFor.UniqueID, any case).
bool forContentPatcher(std::string_view manifest);

// The pack's targets, each "Action Target" as written (tokens kept, each
// comma-separated asset its own), the action followed by "/When" when the
// entry (or the Include that brought it in) has conditions and "/Priority"
// when it sets one: "Load/When Portraits/Abigail". In the order found, each
// once. Nothing when content.json is missing or can't be read as JSON.
// folder is the pack's folder; no file outside it is read, nor through a
// link.
std::optional<std::vector<std::string>> packTargets(const std::string& folder);

// The targets as the scan's answer gives them, shorter: per action (with
// its marks), its targets in the order found:
// {"Load/When": ["Portraits/Abigail"], "EditData": ["Data/Objects"]}.
nlohmann::json targetsByAction(const std::vector<std::string>& targets);

// The text a pack file holds as UTF-8: byte order marks dropped, and read as
// GBK when it is no valid UTF-8 but valid GBK (older Chinese editors).
std::string packText(std::string bytes);
