// The Mods folder rules on real folder trees.
#include "mods_path.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "own_names.h"
#include "test_tree.h"

namespace {

using ModsRules = testtree::Tree;
namespace fs = std::filesystem;

TEST_F(ModsRules, Installed) {
  file("game/StardewModdingAPI", "");
  folder("game/MODS");
  folder("game/Mods");
  file("bare/Mods/keep");
  folder("dirlauncher/StardewModdingAPI.exe");
  folder("dirlauncher/Mods");
  file("real/StardewModdingAPI.exe");
  folder("linked/Mods");
  fs::create_symlink(at("real/StardewModdingAPI.exe"), at("linked/StardewModdingAPI.exe"));
  fs::create_directory_symlink(at("game/Mods"), at("real/Mods"));

  EXPECT_TRUE(installed(at("game/MODS")));
  EXPECT_TRUE(installed(at("game/Mods")));
  EXPECT_TRUE(installed(at("linked/Mods"))) << "a link to the launcher counts";
  EXPECT_FALSE(installed("Mods"));
  EXPECT_FALSE(installed(at("bare/Mods")));
  EXPECT_FALSE(installed(at("dirlauncher/Mods")));
  EXPECT_FALSE(installed(at("real/Mods"))) << "a linked Mods folder";
  EXPECT_FALSE(installed(at("game")));
}

TEST_F(ModsRules, Valid) {
  file("Mods/afile");
  folder("Mods/A");
  fs::create_directory_symlink(at("Mods/A"), at("Mods/alink"));
  const std::string mods = at("Mods");
  EXPECT_TRUE(valid(mods, "A"));
  EXPECT_TRUE(valid(mods, "free"));
  for (const char* bad : {"", ".hidden", ".burrow-off-A", "a/b", "A/", "afile", "alink"})
    EXPECT_FALSE(valid(mods, bad)) << bad;
}

// The system ends a path at a NUL, so "A\0" named A and "\0" the Mods
// folder itself, and the preview's walk went round for ever; "/" named the
// Mods folder too.
TEST_F(ModsRules, ANulByteOrAnEmptyPartNamesNoFolder) {
  folder("Mods/A/sub");
  const std::string mods = at("Mods");
  for (const std::string bad : {std::string("\0", 1), std::string("\0..", 3), std::string("A\0", 2),
                                std::string("A/\0", 3), std::string("/"), std::string("//"), std::string("/A"),
                                std::string("A/"), std::string("A//sub")})
    EXPECT_FALSE(valid(mods, bad)) << bad;
  file("game/StardewModdingAPI", "");
  folder("game/Mods");
  EXPECT_FALSE(installed(at("game/Mods") + std::string("\0/../../game/Mods", 17)));
}

TEST_F(ModsRules, NamesOfModFoldersInsidePackFolders) {
  folder("Mods/Pack/Mod");
  folder("Mods/Pack/Inner/Deep");
  folder("Mods/.burrow-off-Off/Mod");
  folder("Mods/Pack/.hidden/Mod");
  file("Mods/Pack/afile");
  file("Mods/afile/x");
  fs::create_directory_symlink(at("Mods/Pack"), at("Mods/Linked"));
  const std::string mods = at("Mods");
  for (const char* good : {"Pack/Mod", "Pack/Free", "Pack/Inner/Deep", "Pack/Inner/Free"})
    EXPECT_TRUE(valid(mods, good)) << good;
  for (const char* bad : {"Pack/afile", "Pack/.burrow-off-Mod", "Missing/Mod", "Linked/Mod", ".burrow-off-Off/Mod",
                          "Pack/.hidden/Mod", "Pack/../Pack/Mod", "Pack/./Mod", "Pack/afile/x"})
    EXPECT_FALSE(valid(mods, bad)) << bad;

  EXPECT_EQ(switchedOff("Mod"), ".burrow-off-Mod");
  EXPECT_EQ(switchedOff("Pack/Inner/Mod"), "Pack/Inner/.burrow-off-Mod");
  EXPECT_EQ(switchedOn("Pack/.burrow-off-Mod"), "Pack/Mod");
  EXPECT_EQ(switchedOn(".burrow-off-Pack/Mod"), ".burrow-off-Pack/Mod") << "only the last part";
  EXPECT_EQ(switchedOn(".burrow-off-"), "");
}

TEST_F(ModsRules, DetectTriesSteamFoldersInOrderAndRemembersNothing) {
  const std::string tail = "steamapps/common/Stardew Valley/Mods";
  for (const char* steam : {".local/share/Steam", ".var/app/com.valvesoftware.Steam/.local/share/Steam"}) {
    folder(std::string(steam) + "/" + tail);
    file(std::string(steam) + "/steamapps/common/Stardew Valley/StardewModdingAPI");
  }
  folder(".steam/steam/" + tail);  // no launcher: passed over
  const char* oldHome = std::getenv("HOME");
  std::string saved = oldHome ? oldHome : "";
  ::setenv("HOME", root.c_str(), 1);
  Context ctx;
  EXPECT_EQ(detect(ctx), at(".local/share/Steam/" + tail));
  fs::remove(at(".local/share/Steam/steamapps/common/Stardew Valley/StardewModdingAPI"));
  EXPECT_EQ(detect(ctx), at(".var/app/com.valvesoftware.Steam/.local/share/Steam/" + tail));

  storeModsPath(ctx, "/gone/Mods");
  EXPECT_EQ(detect(ctx), "/gone/Mods") << "the remembered path is answered untested";
  ::setenv("HOME", saved.c_str(), 1);
}

}  // namespace
