// The install pipeline: mods put into the Mods folder, from an archive
// ("/install") or a backup ("/restore"), as one change run that goes in
// whole or not at all, with the player's config.json files and own data
// files carried over and each replaced folder kept as a backup.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "change.h"
#include "context.h"
#include "install_plan.h"
#include "unpack.h"

// One mod to put in.
struct Incoming {
  std::string id, name, version;  // from its manifest
  std::string folder;             // its folder name directly in Mods when it is new
  // Writes its files into the staging folder (which exists), unless refused.
  std::function<Refusal(const std::string& stage)> fill;
  // The files fill writes, by their paths below the mod's folder with "/":
  // what it ships of the data folder replaces the player's copy.
  std::vector<std::string> files = {};
};

// What an install did, or a dry run would do: the change of each folder
// (also what "/last" tells of it), the installed parts of a pack the
// archive lacks, the loose files written nowhere (the first kIgnoredListed)
// and how many they are.
struct InstallReport {
  nlohmann::json changes = nlohmann::json::array();
  nlohmann::json left = nlohmann::json::array();
  nlohmann::json ignored = nlohmann::json::array();
  std::size_t loose = 0;
};

// The mods put in by the run: each goes where the installed mod of its ID is
// (kept in place, switched on or off), else into a new folder of its own.
Refusal installMods(ChangeRun& run, std::vector<Incoming> mods_in, InstallReport& out);

// A mod root's files, written below a folder that exists: into an empty
// one, or over the installed mod's copy, each file there replaced, when
// over is given.
struct Source {
  std::function<Refusal(const std::string& folder, const Respell& over)> fill;
  // Reads every file fill would write to its end, writing nothing: fill's
  // refusal of a damaged file, if any. Only a dry run asks.
  std::function<Refusal()> check = nullptr;
};
// Writes loose file i of the plan at rest below folder, replacing a file there.
using LooseWriter = std::function<Refusal(std::size_t i, const Parts& rest, const std::string& folder)>;
// Reads loose file i to its end as the writer would write it.
using LooseCheck = std::function<Refusal(std::size_t i)>;

// The plan's change made by the run (one Source per root of in), or with
// dry only checked: every file the change would write read to its end, in
// the order the change writes them, so that the dry run refuses what the
// change would. out tells it either way.
Refusal installPlan(ChangeRun& run, const PlanInput& in, const std::vector<Source>& sources, const LooseWriter& loose,
                    bool dry, InstallReport& out, const LooseCheck& looseCheck = nullptr);

// parts below base, joined by the system's separator.
std::string below(const std::string& base, const Parts& parts);
