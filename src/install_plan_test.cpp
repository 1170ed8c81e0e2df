#include "install_plan.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

Parts P(const std::string& path) { return path.empty() ? Parts{} : splitEntry(path).parts; }

PlanRoot root(const std::string& prefix, const std::string& id) { return {P(prefix), {id, id, "2.0"}}; }

ModRoot mod(const std::string& rel, const std::string& id) { return {"/Mods/" + rel, rel, ManifestInfo{id, id, "1.0"}}; }

// A Mods folder of the given mods, other folders named in `folders` (their
// paths below Mods), and the files named in `files` (by the mod's path, then
// the file's below it).
struct World {
  std::vector<ModRoot> mods;
  std::set<std::string> folders;
  std::map<std::string, std::vector<std::string>> files = {};
  PlanWorld plan() const {
    return {mods,
            [this](const Parts& p) {
              std::string key = slashJoin(p);
              for (const ModRoot& m : mods) {
                if (m.rel == key || m.rel.starts_with(key + "/")) return true;
              }
              return folders.count(key) != 0;
            },
            NameRules{true, true},
            [this](std::size_t i) {
              auto it = files.find(mods[i].rel);
              return it == files.end() ? std::vector<std::string>{} : it->second;
            }};
  }
};

std::vector<std::string> targets(const Placement& p) {
  std::vector<std::string> out;
  for (const Placement::Root& r : p.roots) out.push_back(slashJoin(r.target) + (r.old ? " (old)" : ""));
  return out;
}

TEST(InstallPlan, AnUpdateGoesIntoTheCopyThatIsOn) {
  World w{{mod(".burrow-off-Lantern", "Lantern.Path"), mod("Lantern", "lantern.path ")}, {}};
  Placement p = placeArchive({{root("Lantern Path", "Lantern.Path")}, {}, "x"}, w.plan());
  ASSERT_EQ(p.refusal.text(), "");
  EXPECT_EQ(targets(p), std::vector<std::string>{"Lantern (old)"});
  EXPECT_EQ(p.roots[0].spare, std::vector<std::string>{".burrow-off-Lantern"});

  w.mods.push_back(mod("Pack/Lantern", "LANTERN.PATH"));
  EXPECT_EQ(placeArchive({{root("Lantern Path", "Lantern.Path")}, {}, "x"}, w.plan()).refusal.text(),
            "已装多个同 ID 副本，请先处理重复：.burrow-off-Lantern、Lantern、Pack/Lantern");
}

TEST(InstallPlan, ANewPackGoesInWholeWithItsLooseFiles) {
  World w{{mod("Other", "Other")}, {}};
  const PlanInput in{{root("SVE/[CP] SVE", "SVE.CP"), root("SVE/Code", "SVE"), root("Solo", "Solo")},
                     {P("SVE/changelog.txt"), P("readme.txt")},
                     "x"};
  Placement p = placeArchive(in, w.plan());
  ASSERT_EQ(p.refusal.text(), "");
  EXPECT_EQ(targets(p), (std::vector<std::string>{"SVE/[CP] SVE", "SVE/Code", "Solo"}));
  ASSERT_EQ(p.packs.size(), 1u);
  EXPECT_EQ(p.packs[0].folder, "SVE");
  EXPECT_EQ(p.packs[0].loose, std::vector<std::size_t>{0});
  EXPECT_EQ(p.ignored, std::vector<std::size_t>{1});

  w.folders.insert(".burrow-off-SVE");
  w.mods.push_back(mod(".burrow-off-SVE/x", "Unrelated"));
  EXPECT_EQ(placeArchive(in, w.plan()).refusal.text(), "已有同名目录，未安装：SVE");
}

TEST(InstallPlan, APackUpdateAddsPartsBesideTheOthersAndNamesThoseItLacks) {
  World w{{mod("Stardew Valley Expanded/[CP] SVE", "SVE.CP"), mod("Stardew Valley Expanded/Code", "SVE"),
           mod("Stardew Valley Expanded/[FTM] SVE", "SVE.FTM"),
           mod("Stardew Valley Expanded/.burrow-off-Old", "SVE.Old"), mod("Other", "Other")},
          {}};
  const PlanInput in{{root("SVE 2/[CP] SVE", "SVE.CP"), root("SVE 2/Code", "sve"), root("SVE 2/[MFM] SVE", "SVE.MFM")},
                     {},
                     "x"};
  Placement p = placeArchive(in, w.plan());
  ASSERT_EQ(p.refusal.text(), "");
  EXPECT_EQ(targets(p), (std::vector<std::string>{"Stardew Valley Expanded/[CP] SVE (old)",
                                                  "Stardew Valley Expanded/Code (old)",
                                                  "Stardew Valley Expanded/[MFM] SVE"}));
  EXPECT_TRUE(p.packs.empty());
  EXPECT_EQ(p.left, std::vector<std::string>{"Stardew Valley Expanded/[FTM] SVE"});
}

TEST(InstallPlan, LooseFilesOverlayTheModTheyNameOrAreListed) {
  World w{{mod("SVE/[CP] SVE", "SVE.CP"), mod("SVE/Code", "SVE"), mod("Lantern", "Lantern.Path")}, {}};
  // A translation only: an overlay of the installed version.
  Placement only = placeArchive(
      {{}, {P("SVE Deutsch/[CP] SVE/i18n/de.json"), P("SVE Deutsch/[CP] SVE/i18n/de-2.json"), P("SVE Deutsch/liesmich.txt")}, "x"},
      w.plan());
  ASSERT_EQ(only.refusal.text(), "");
  ASSERT_EQ(only.overlays.size(), 1u);
  EXPECT_EQ(slashJoin(only.overlays[0].target), "SVE/[CP] SVE");
  EXPECT_EQ(only.overlays[0].files, (std::vector<std::size_t>{0, 1}));
  EXPECT_EQ(slashJoin(only.overlays[0].rest[0]), "i18n/de.json");
  EXPECT_EQ(only.ignored, std::vector<std::size_t>{2});
  // Beside an update of the mod it names, it goes into that update.
  Placement with = placeArchive({{root("Lantern", "Lantern.Path")}, {P("Lantern/i18n/zh.json")}, "x"}, w.plan());
  ASSERT_EQ(with.refusal.text(), "");
  EXPECT_TRUE(with.overlays.empty());
  EXPECT_EQ(with.roots[0].overlay, std::vector<std::size_t>{0});
  // Nothing that lands anywhere: no mod in the archive.
  EXPECT_EQ(placeArchive({{}, {P("readme.txt"), P("Mod/notes/a.txt")}, "x"}, w.plan()).refusal.text(), "压缩包里没有模组清单");
}

TEST(InstallPlan, ARootAtTheTopTakesTheDownloadsName) {
  World w{{}, {}};
  Placement p = placeArchive({{root("", "Cozy")}, {}, "Cozy Fences"}, w.plan());
  EXPECT_EQ(targets(p), std::vector<std::string>{"Cozy Fences"});
  EXPECT_EQ(placeArchive({{root("", "Cozy")}, {}, "CON"}, w.plan()).refusal.text(), "模组目录名无法使用：CON");
  EXPECT_EQ(placeArchive({{root("A", "X"), root("B", "x ")}, {}, ""}, w.plan()).refusal.text(), "压缩包里有两个模组的 ID 相同：x ");
}

// A translation pack is often the mod's own folder with a translated
// manifest and the translation alone; taken as the mod's next version it
// would delete the rest of the mod.
TEST(InstallPlan, ARootLackingWhatTheInstalledModNeedsIsLaidOverIt) {
  const std::vector<std::string> code{"manifest.json", "LookupAnything.dll", "LookupAnything.pdb", "i18n/default.json",
                                      "assets/data.json", "config.json"};
  const std::vector<std::string> pack{"manifest.json", "content.json", "i18n/default.json", "assets/sign.png"};
  auto codeMod = [](const std::string& version, const std::string& dll) {
    ModRoot m = mod("LookupAnything", "Pathoschild.LookupAnything");
    m.info->version = version;
    m.info->entryDll = dll;
    return m;
  };
  ModRoot cp = mod("[CP] Ridgeside", "Rafseazz.RSVCP");
  cp.info->contentPackFor = "Pathoschild.ContentPatcher";
  struct Case {
    const char* what;
    ModRoot installed;
    std::vector<std::string> installedFiles;
    PlanRoot incoming;
    bool over;
  };
  auto in = [](const std::string& id, const std::string& version, std::vector<std::string> files,
               const std::string& dll = "") {
    return PlanRoot{P("X"), {id, "汉化", version, dll}, std::move(files)};
  };
  const Case cases[] = {
      {"a code mod's translation: no DLL", codeMod("1.0", "LookupAnything.dll"), code,
       in("Pathoschild.LookupAnything", "1.0", {"manifest.json", "i18n/zh.json", "README.txt"}, "LookupAnything.dll"), true},
      {"the DLL named only by the installed manifest", codeMod("1.0", "LookupAnything.dll"), code,
       in("pathoschild.lookupanything", "1.2", {"manifest.json", "i18n/zh.json"}), true},
      {"a content pack's translation: no content.json", cp, pack,
       in("Rafseazz.RSVCP", "2.5", {"manifest.json", "i18n/zh.json"}), true},
      {"the same version, files dropped", codeMod("1.0", "LookupAnything.dll"), code,
       in("Pathoschild.LookupAnything", " 1.0", {"manifest.json", "LookupAnything.dll", "i18n/default.json"}), true},
      {"the same version whole, the player's config aside", codeMod("1.0", "LookupAnything.dll"), code,
       in("Pathoschild.LookupAnything", "1.0", {"manifest.json", "LOOKUPANYTHING.dll", "LookupAnything.pdb",
                                               "i18n/default.json", "assets/data.json"}), false},
      {"a new version that drops a file", codeMod("1.0", "LookupAnything.dll"), code,
       in("Pathoschild.LookupAnything", "1.1", {"manifest.json", "LookupAnything.dll", "i18n/default.json"}), false},
      {"the installed copy lacks the DLL itself", codeMod("1.0", "LookupAnything.dll"), {"manifest.json"},
       in("Pathoschild.LookupAnything", "1.1", {"manifest.json", "i18n/zh.json"}, "LookupAnything.dll"), false},
  };
  for (const Case& c : cases) {
    World w{{c.installed}, {}, {{c.installed.rel, c.installedFiles}}};
    Placement p = placeArchive({{c.incoming}, {}, "x"}, w.plan());
    ASSERT_EQ(p.refusal.text(), "") << c.what;
    EXPECT_EQ(targets(p), std::vector<std::string>{c.installed.rel + " (old)"}) << c.what;
    EXPECT_EQ(p.roots[0].over.has_value(), c.over) << c.what;
    if (c.over) EXPECT_EQ(p.roots[0].over->name, c.installed.info->name) << c.what;
    // A backup put back replaces the mod whole, whatever it lacks.
    EXPECT_FALSE(placeArchive({{c.incoming}, {}, "x", true}, w.plan()).roots[0].over) << c.what;
  }
}

TEST(InstallPlan, ARootLackingWhatItNeedsWithNothingToLayOverIsRefused) {
  World w{{mod("Other", "Other")}, {}};
  PlanRoot dll{P("Lookup Anything 汉化/LookupAnything"), {"Pathoschild.LookupAnything", "查询一切", "1.0", "LookupAnything.dll"},
               {"manifest.json", "i18n/zh.json"}};
  EXPECT_EQ(placeArchive({{dll}, {}, "x"}, w.plan()).refusal.text(),
            "查询一切 缺少 LookupAnything.dll，不是完整的模组，也没有可覆盖的已装版本");
  PlanRoot cp{P("[CP] Ridgeside"), {"Rafseazz.RSVCP", "", "2.5", "", "pathoschild.contentpatcher"}, {"manifest.json", "i18n/zh.json"}};
  EXPECT_EQ(placeArchive({{cp}, {}, "x"}, w.plan()).refusal.text(),
            "Rafseazz.RSVCP 缺少 content.json，不是完整的模组，也没有可覆盖的已装版本");
  // Whole, they are new mods.
  dll.files.push_back("lookupanything.dll");
  cp.files.push_back("Content.json");
  Placement p = placeArchive({{dll, cp}, {}, "x"}, w.plan());
  ASSERT_EQ(p.refusal.text(), "");
  EXPECT_EQ(targets(p), (std::vector<std::string>{"LookupAnything", "[CP] Ridgeside"}));
}

}  // namespace
