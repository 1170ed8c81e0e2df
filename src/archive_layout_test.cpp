#include "archive_layout.h"

#include <gtest/gtest.h>


#include "entry_name.h"

namespace {

Parts P(const std::string& path) { return splitEntry(path).parts; }

TEST(ArchiveLayout, MacJunk) {
  for (const char* junk : {"__MACOSX/Mod/._manifest.json", "Mod/.DS_Store", "Mod/assets/._a.png", "__macosx/x"}) {
    EXPECT_TRUE(isJunk(P(junk))) << junk;
  }
  for (const char* real : {"Mod/manifest.json", "Mod/_a.png", "Mod/.hidden", "Mod/DS_Store"}) {
    EXPECT_FALSE(isJunk(P(real))) << real;
  }
}

TEST(ArchiveLayout, PacksAreTopFoldersOfTwoOrMoreRoots) {
  struct Case {
    std::vector<std::string> roots;
    std::vector<std::string> packs;
  };
  const Case cases[] = {
      {{"SVE/[CP] SVE", "SVE/[FTM] SVE", "SVE/Code", "Other"}, {"SVE"}},
      {{"Bundle/Deep/A", "bundle/B"}, {"Bundle"}},    // any depth, any letter case
      {{"Wrapper/Mod"}, {}},                          // one root: the mod alone
      {{"[CP] A", "[CP] B"}, {}},                     // the archive's top is no folder
  };
  for (const Case& c : cases) {
    std::vector<Parts> roots;
    for (const std::string& r : c.roots) roots.push_back(r.empty() ? Parts{} : P(r));
    EXPECT_EQ(packFolders(roots), c.packs) << c.roots.front();
  }
}

TEST(ArchiveLayout, LooseFilesLandInTheInstalledModTheyName) {
  const std::vector<InstalledRoot> installed = {
      {P("Stardew Valley Expanded/[CP] Stardew Valley Expanded"), false},
      {P("Stardew Valley Expanded/Stardew Valley Expanded"), false},
      {P("Lantern"), false},
      {P(".burrow-off-Lantern"), true},
      {P(".burrow-off-Quiet"), true},
      {P("Other/Twin"), false},
      {P("Pack/Twin"), false},
  };
  struct Case {
    const char* file;
    int root;  // -1: none
    const char* rest;
  };
  const Case cases[] = {
      {"Stardew Valley Expanded/[CP] Stardew Valley Expanded/i18n/de.json", 0, "i18n/de.json"},
      {"SVE Deutsch/[CP] Stardew Valley Expanded/i18n/de.json", 0, "i18n/de.json"},  // below the top folder
      {"[cp] stardew valley expanded/i18n/de.json", 0, "i18n/de.json"},               // by the folder's name
      {"Stardew Valley Expanded/changelog.txt", -1, ""},   // the pack folder, not its part of that name
      {"Stardew Valley Expanded/Stardew Valley Expanded.txt", -1, ""},
      {"Lantern/i18n/zh.json", 2, "i18n/zh.json"},         // the copy that is on
      {"Lantern/assets/de/signs.png", 2, "assets/de/signs.png"},  // folders the mod lacks yet
      {"Quiet/i18n.json", 4, "i18n.json"},                 // only a switched-off copy
      {"Twin/readme.txt", -1, ""},                         // two mods of that name
      {"readme.txt", -1, ""},
      {"Unknown/readme.txt", -1, ""},
  };
  for (const Case& c : cases) {
    std::optional<Landing> l = overlayLanding(P(c.file), installed);
    if (c.root < 0) {
      EXPECT_FALSE(l) << c.file;
      continue;
    }
    ASSERT_TRUE(l) << c.file;
    EXPECT_EQ(l->root, static_cast<std::size_t>(c.root)) << c.file;
    std::string rest;
    for (const std::string& p : l->rest) rest += (rest.empty() ? "" : "/") + p;
    EXPECT_EQ(rest, c.rest) << c.file;
  }
}

}  // namespace
