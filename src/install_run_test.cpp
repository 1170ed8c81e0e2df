// Installing on the in-memory platform, under both path rules: where
// updates go, what is carried over and backed up, the all-or-none swap.
#include "install_run.h"

#include <gtest/gtest.h>

#include "backups.h"
#include "manifest.h"
#include "platform/memory.h"
#include "test_mods.h"
#include "tree.h"

namespace {

using testmods::manifest;
namespace memory = platform::memory;

class Install : public testmods::ModsOnMemory {
 protected:
  // The files below a folder of Mods, relative to it with "/".
  std::map<std::string, std::string> filesIn(const std::string& rel) const {
    std::map<std::string, std::string> out;
    const std::string base = in(rel);
    for (const std::string& p : memory::paths()) {
      std::string r = native::relative(base, p);
      if (r.empty() || r == "." || platform::ownStatus(p).kind != 0) continue;
      for (char& c : r) c = c == '\\' ? '/' : c;
      if (rel.empty() && r.starts_with(".burrow-backup")) continue;
      out[r] = memory::bytesOf(p);
    }
    return out;
  }
};

const char kLookup[] = R"({"Name": "Lookup Anything", "UniqueID": "Pathoschild.LookupAnything", "Version": "1.40.0",
  "EntryDll": "LookupAnything.dll"})";
const char kLookupZh[] = R"({"Name": "查询一切", "UniqueID": "Pathoschild.LookupAnything", "Version": "1.40.0",
  "EntryDll": "LookupAnything.dll"})";

TEST_P(Install, AnUpdateInAPackFolderSwitchedOffKeepsItsPlaceAndThePlayersFiles) {
  put("Pack/.burrow-off-Lan/manifest.json", manifest("lan.path", "1.0"));
  put("Pack/.burrow-off-Lan/config.json", "mine");
  put("Pack/.burrow-off-Lan/sub/config.json", "mine too");
  put("Pack/.burrow-off-Lan/data/save.json", "saved");
  put("Pack/.burrow-off-Lan/old.txt", "old only");
  const auto before = filesIn("");
  nlohmann::json a = install({incoming(" LAN.Path", "2.0", {{"config.json", "default"}, {"new.txt", "new"}})});
  ASSERT_EQ(a.value("ok", false), true) << a.dump();
  const std::string dir = windows() ? "Pack\\.burrow-off-Lan" : "Pack/.burrow-off-Lan";
  EXPECT_EQ(a["changes"][0]["dir"], dir);
  EXPECT_EQ(a["changes"][0]["from"], "1.0");
  EXPECT_EQ(a["changes"][0]["kept"], nlohmann::json({"config.json", "sub/config.json", "data (1)"}));
  EXPECT_EQ(filesIn(""), (std::map<std::string, std::string>{
                             {"Pack/.burrow-off-Lan/config.json", "mine"},
                             {"Pack/.burrow-off-Lan/data/save.json", "saved"},
                             {"Pack/.burrow-off-Lan/manifest.json", manifest(" LAN.Path", "2.0")},
                             {"Pack/.burrow-off-Lan/new.txt", "new"},
                             {"Pack/.burrow-off-Lan/sub/config.json", "mine too"}}));
  std::vector<Backup> backups = backupsIn(mods);
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_EQ(backups[0].rel, dir);
  std::map<std::string, std::string> backedUp;
  for (const auto& [rel, text] : filesIn(".burrow-backup/" + backups[0].dir)) backedUp["Pack/.burrow-off-Lan/" + rel] = text;
  EXPECT_EQ(backedUp, before);
}

TEST_P(Install, TheSecondRenameFailingPutsTheFirstBack) {
  mod("Lan", "Lan");
  const auto before = tree();
  int calls = 0;
  Renamer failSecond = [&](const std::string& from, const std::string& to) -> platform::Error {
    if (++calls == 2) return {5, false, "denied"};
    return platform::moveFolder(from, to);
  };
  nlohmann::json a = install({incoming("Lan", "2.0")}, ChangeKind::Install, failSecond);
  ASSERT_TRUE(a.contains("error"));
  EXPECT_TRUE(a["error"].get<std::string>().starts_with("rename " + in(".burrow-stage-"))) << a.dump();
  EXPECT_TRUE(a["error"].get<std::string>().ends_with(": denied"));
  EXPECT_EQ(tree(), before) << "no stage, no empty backup folder";
  EXPECT_FALSE(memory::exists(journal()));
}

TEST_P(Install, OneArchiveGoesInWholeOrNotAtAll) {
  mod("Lan", "Lan");
  const auto before = tree();
  std::vector<Incoming> two{incoming("Lan", "2.0"), incoming("Other", "1.0", {}, "Other")};
  two[1].fill = [](const std::string&) { return std::string("unreadable"); };
  EXPECT_EQ(install(std::move(two)), nlohmann::json({{"error", "unreadable"}}));
  EXPECT_EQ(tree(), before);
}

TEST_P(Install, RefusesAmbiguousOrTakenTargets) {
  put("A/manifest.json", manifest("Dup", "1"));
  put("Pack/B/manifest.json", manifest("dup", "1"));
  put(".burrow-off-Taken/manifest.json", manifest("Else", "1"));
  const std::pair<Incoming, std::string> cases[] = {
      {incoming("DUP", "2"), std::string("已装多个同 ID 副本，请先处理重复：A、") + (windows() ? "Pack\\B" : "Pack/B")},
      {incoming("Fresh", "1", {}, "Taken"), "已有同名目录，未安装：Taken"},
      {incoming("Fresh", "1", {}, "A"), "已有同名目录，未安装：A"},
      {incoming("Fresh", "1", {}, ".hidden"), "模组目录名无法使用：.hidden"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(install({in}), nlohmann::json({{"error", want}})) << want;
  EXPECT_EQ(install({incoming("X", "1", {}, "X"), incoming("x ", "2", {}, "Y")}),
            nlohmann::json({{"error", "压缩包里有两个模组的 ID 相同：x "}}));
}

// A taken folder name is compared as the system compares names: under the
// POSIX rules another letter case is another folder.
TEST_P(Install, ATakenNameIsComparedByTheSystemsNameRules) {
  put("Lantern/manifest.json", manifest("Lamp", "1"));
  const nlohmann::json answer = install({incoming("Fresh", "1", {}, "lantern")});
  if (windows()) EXPECT_EQ(answer, nlohmann::json({{"error", "已有同名目录，未安装：lantern"}}));
  else EXPECT_FALSE(answer.contains("error")) << answer.dump();
}

TEST_P(Install, ThreeBackupsOfEachModAreKept) {
  // Another mod's backups are left alone however many there are.
  for (int i = 1; i <= 4; ++i) mod(".burrow-backup/2020010" + std::to_string(i) + "-000000/B", "B");
  mod("Lan", "Lan", "0");
  for (int v = 1; v <= 5; ++v) {
    memory::setNow(1797908640 + v);
    ASSERT_EQ(install({incoming("Lan", std::to_string(v))}).value("ok", false), true);
  }
  std::vector<std::string> lan, other;
  for (const Backup& b : backupsIn(mods)) (b.info.id == "Lan" ? lan : other).push_back(b.info.version);
  EXPECT_EQ(lan, (std::vector<std::string>{"4", "3", "2"}));
  EXPECT_EQ(other.size(), 4u);
  for (const auto& [p, v] : tree()) EXPECT_FALSE(p.find(".burrow-trash-") != std::string::npos) << p;
  EXPECT_EQ(platform::listFolder(in(".burrow-backup")).entries.size(), 7u) << "no empty stamp folder left";
}

// Under Wine a Unix link to a file outside Mods looks like a plain file; a
// carried file that is a link is left out on both systems alike.
TEST_P(Install, ACarriedLinkIsLeftOutNotReadThrough) {
  mod("Lan", "Lan");
  memory::addFile(at("elsewhere/secret.json"), "not the player's");
  memory::addLink(in("Lan/config.json"), at("elsewhere/secret.json"));
  memory::addLink(in("Lan/data/save.json"), at("elsewhere/secret.json"));
  put("Lan/data/real.json", "real");
  nlohmann::json a = install({incoming("Lan", "2.0")});
  ASSERT_EQ(a.value("ok", false), true) << a.dump();
  EXPECT_EQ(a["changes"][0]["kept"], nlohmann::json({"data (1)"}));
  EXPECT_FALSE(memory::exists(in("Lan/config.json")));
  EXPECT_FALSE(memory::exists(in("Lan/data/save.json")));
  EXPECT_EQ(memory::bytesOf(in("Lan/data/real.json")), "real");
}

// A translation carrying the mod's manifest once deleted the DLL and every
// other file it lacks.
TEST_P(Install, ATranslationCarryingTheManifestIsLaidOverTheModNothingRemoved) {
  put("LookupAnything/manifest.json", kLookup);
  put("LookupAnything/LookupAnything.dll", "MZ code");
  put("LookupAnything/i18n/default.json", "english");
  put("LookupAnything/config.json", "mine");
  const auto before = filesIn("");
  nlohmann::json a = installRoot("Lookup Anything 汉化/LookupAnything", kLookupZh,
                                 {{"manifest.json", kLookupZh}, {"I18N/zh.json", "中文"}});
  ASSERT_EQ(a.value("ok", false), true) << a.dump();
  EXPECT_EQ(a["changes"], nlohmann::json::parse(R"([{"kind": "overlay", "dir": "LookupAnything", "id": "Pathoschild.LookupAnything",
    "name": "Lookup Anything", "from": "1.40.0", "to": "1.40.0", "kept": [], "overlay": 2}])"));
  // Written where the installed copy spells its folder, never as a twin.
  std::map<std::string, std::string> want = before;
  want["LookupAnything/manifest.json"] = kLookupZh;
  want["LookupAnything/i18n/zh.json"] = "中文";
  EXPECT_EQ(filesIn(""), want);
  std::vector<Backup> backups = backupsIn(mods);
  ASSERT_EQ(backups.size(), 1u);
  std::map<std::string, std::string> backedUp;
  for (const auto& [rel, text] : filesIn(".burrow-backup/" + backups[0].dir)) backedUp["LookupAnything/" + rel] = text;
  EXPECT_EQ(backedUp, before);
}

ON_BOTH_RULES(Install);

}  // namespace
