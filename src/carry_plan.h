// Which of the player's files an update carries from the old mod folder into
// the new one: every config.json (the player's copy wins), and in the data
// folder (any letter case) each file the new version doesn't ship itself,
// such as per-save files. What the new version ships comes from it.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/platform.h"

// The files the new version writes, by their paths below the mod folder
// with "/", and how it spells each folder and file.
class Shipped {
 public:
  explicit Shipped(const std::vector<std::string>& files);
  bool has(const std::string& rel) const;
  // rel with each leading part the new version also has spelled as it
  // spells it, so that a kept file joins the new version's folder instead
  // of making a twin that differs in letter case.
  std::string spell(const std::string& rel) const;

 private:
  std::map<std::string, std::string> files_, names_;  // folded path to spelled path
};

struct CarryPlan {
  struct Copy {
    std::string from, to;  // below the old and the new folder, with "/"
  };
  std::vector<Copy> copies;
  // What the answer says was kept: each config.json outside the data folder
  // by its path, then "<data> (<count>)" when the data folder kept any file.
  std::vector<std::string> kept;
};

// Whether a file of a mod folder (its path with "/") is the player's own:
// a config.json, or a file of the data folder.
bool isPlayerFile(const std::string& rel);

// old: the old folder's files, by their paths with "/", in walk order.
CarryPlan carryPlan(const std::vector<std::string>& old, const Shipped& shipped);

// The plain files below folder (links left out), by their paths with "/",
// in walk order.
std::vector<std::string> filesBelow(const std::string& folder);

// Of the old folder's files, those an update may carry (every config.json
// and the data folder's), links left out, even those the system lists as
// plain files.
std::vector<std::string> playerFiles(const std::string& folder);

// Copies the plan's files from the old folder into the staged one; links
// are left out.
platform::Error carryFiles(const std::string& old, const std::string& staged, const CarryPlan& plan);
