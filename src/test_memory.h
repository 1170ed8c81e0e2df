// The fixture of the tests on the in-memory platform: each runs once with
// the POSIX path rules and once with the Windows ones.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "paths.h"
#include "platform/memory.h"

namespace testmemory {

using platform::memory::Rules;

class OnMemory : public ::testing::TestWithParam<Rules> {
 protected:
  void SetUp() override { platform::memory::reset(GetParam()); }

  bool windows() const { return GetParam() == Rules::Windows; }

  // A path below the tree's root, given with '/' ("game/Mods").
  static std::string at(const std::string& rel) {
    std::vector<std::string> parts{platform::memory::rules() == Rules::Windows ? "C:\\Games" : "/games"};
    for (std::size_t i = 0; i <= rel.size();) {
      std::size_t j = std::min(rel.find('/', i), rel.size());
      parts.push_back(rel.substr(i, j - i));
      i = j + 1;
    }
    return native::join(parts);
  }

  // A game folder with SMAPI's launcher beside its Mods folder; the Mods path.
  static std::string installGame(const std::string& game = "Stardew Valley") {
    platform::memory::addFile(at(game + "/StardewModdingAPI.exe"));
    platform::memory::addFolder(at(game + "/Mods"));
    return at(game + "/Mods");
  }

  // A mod folder with a manifest inside Mods.
  static void addMod(const std::string& rel, const std::string& manifest = "{}") {
    platform::memory::addFile(at(rel + "/manifest.json"), manifest);
  }
};

inline std::string rulesName(const ::testing::TestParamInfo<Rules>& info) {
  return info.param == Rules::Windows ? "Windows" : "Posix";
}

}  // namespace testmemory

// Runs every TEST_P of the fixture under both rule sets.
#define ON_BOTH_RULES(Fixture)                                                                            \
  INSTANTIATE_TEST_SUITE_P(Rules, Fixture, ::testing::Values(testmemory::Rules::Posix, testmemory::Rules::Windows), \
                           testmemory::rulesName)
