// Installing into a real Mods folder: where updates go, what is carried
// over and backed up, the all-or-none swap, and the journal's roll-back.
#include "install.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "backups.h"
#include "journal.h"
#include "undo.h"

namespace fs = std::filesystem;

namespace {

std::string manifest(const std::string& id, const std::string& version) {
  return "{\"UniqueID\": \"" + id + "\", \"Version\": \"" + version + "\"}";
}

class Install : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/burrow-install-XXXXXX";
    root = mkdtemp(tmpl);
    mods = root + "/Mods";
    fs::create_directories(mods);
    fs::create_directories(root + "/state");
    ctx.statePath = root + "/state/burrow.json";
  }
  void TearDown() override { fs::remove_all(root); }

  void put(const std::string& rel, const std::string& text) const {
    fs::create_directories(fs::path(mods + "/" + rel).parent_path());
    std::ofstream(mods + "/" + rel) << text;
  }
  // Every file below Mods but the backups, as path to content.
  std::map<std::string, std::string> files(const std::string& below = "") const {
    std::map<std::string, std::string> out;
    const fs::path base = below.empty() ? fs::path(mods) : fs::path(mods) / below;
    for (auto& e : fs::recursive_directory_iterator(base)) {
      std::string rel = fs::relative(e.path(), base).generic_string();
      if (below.empty() && rel.starts_with(".burrow-backup")) continue;
      if (!e.is_regular_file()) continue;
      std::ifstream in(e.path());
      std::stringstream s;
      s << in.rdbuf();
      out[rel] = s.str();
    }
    return out;
  }
  static Incoming incoming(const std::string& id, const std::string& version,
                           std::map<std::string, std::string> content, const std::string& folder = "New") {
    content["manifest.json"] = manifest(id, version);
    return {id, id, version, folder, [content](const std::string& stage) {
              for (const auto& [rel, text] : content) {
                fs::create_directories(fs::path(stage + "/" + rel).parent_path());
                std::ofstream(stage + "/" + rel) << text;
              }
              return std::string();
            }};
  }
  nlohmann::json run(std::vector<Incoming> in, const Renamer& rename = platform::moveFolder) {
    return installMods(ctx, mods, std::move(in), "install", rename);
  }

  std::string root, mods;
  Context ctx;
};

TEST_F(Install, AnUpdateInAPackFolderSwitchedOffKeepsItsPlaceAndThePlayersFiles) {
  put("Pack/.burrow-off-Lan/manifest.json", manifest("lan.path", "1.0"));
  put("Pack/.burrow-off-Lan/config.json", "mine");
  put("Pack/.burrow-off-Lan/sub/config.json", "mine too");
  put("Pack/.burrow-off-Lan/data/save.json", "saved");
  put("Pack/.burrow-off-Lan/old.txt", "old only");
  const auto before = files();
  nlohmann::json a = run({incoming(" LAN.Path", "2.0", {{"config.json", "default"}, {"new.txt", "new"}})});
  ASSERT_EQ(a.value("ok", false), true) << a.dump();
  EXPECT_EQ(a["changes"][0]["dir"], "Pack/.burrow-off-Lan");
  EXPECT_EQ(a["changes"][0]["from"], "1.0");
  EXPECT_EQ(a["changes"][0]["kept"], nlohmann::json({"config.json", "sub/config.json", "data"}));
  EXPECT_EQ(files(), (std::map<std::string, std::string>{
                         {"Pack/.burrow-off-Lan/config.json", "mine"},
                         {"Pack/.burrow-off-Lan/data/save.json", "saved"},
                         {"Pack/.burrow-off-Lan/manifest.json", manifest(" LAN.Path", "2.0")},
                         {"Pack/.burrow-off-Lan/new.txt", "new"},
                         {"Pack/.burrow-off-Lan/sub/config.json", "mine too"}}));
  std::vector<Backup> backups = backupsIn(mods);
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_EQ(backups[0].rel, "Pack/.burrow-off-Lan");
  std::map<std::string, std::string> backedUp;
  for (const auto& [rel, text] : files(".burrow-backup/" + backups[0].dir)) backedUp["Pack/.burrow-off-Lan/" + rel] = text;
  EXPECT_EQ(backedUp, before);
}

TEST_F(Install, TheSecondRenameFailingPutsTheFirstBack) {
  put("Lan/manifest.json", manifest("Lan", "1.0"));
  const auto before = files();
  int calls = 0;
  Renamer failSecond = [&](const std::string& from, const std::string& to) -> platform::Error {
    if (++calls == 2) return {5, false, "denied"};
    return platform::moveFolder(from, to);
  };
  nlohmann::json a = run({incoming("Lan", "2.0", {})}, failSecond);
  ASSERT_TRUE(a.contains("error"));
  EXPECT_TRUE(a["error"].get<std::string>().starts_with("rename " + mods + "/.burrow-stage-")) << a.dump();
  EXPECT_TRUE(a["error"].get<std::string>().ends_with(": denied"));
  EXPECT_EQ(files(), before);
  for (auto& e : fs::directory_iterator(mods)) EXPECT_FALSE(e.path().filename().string().starts_with(".burrow-stage-"));
  EXPECT_FALSE(fs::exists(journalPath(ctx)));
}

TEST_F(Install, OneArchiveGoesInWholeOrNotAtAll) {
  put("Lan/manifest.json", manifest("Lan", "1.0"));
  const auto before = files();
  std::vector<Incoming> two{incoming("Lan", "2.0", {}), incoming("Other", "1.0", {}, "Other")};
  two[1].fill = [](const std::string&) { return std::string("unreadable"); };
  EXPECT_EQ(run(std::move(two)), nlohmann::json({{"error", "unreadable"}}));
  EXPECT_EQ(files(), before);
  EXPECT_TRUE(backupsIn(mods).empty());
}

TEST_F(Install, RefusesAmbiguousOrTakenTargets) {
  put("A/manifest.json", manifest("Dup", "1"));
  put("Pack/B/manifest.json", manifest("dup", "1"));
  put(".burrow-off-Taken/manifest.json", manifest("Else", "1"));
  const std::pair<Incoming, std::string> cases[] = {
      {incoming("DUP", "2", {}), "已装多个同 ID 副本，请先处理重复：A、Pack/B"},
      {incoming("Fresh", "1", {}, "Taken"), "已有同名目录，未安装：Taken"},
      {incoming("Fresh", "1", {}, "A"), "已有同名目录，未安装：A"},
      {incoming("Fresh", "1", {}, ".hidden"), "模组目录名无法使用：.hidden"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(run({in}), nlohmann::json({{"error", want}})) << want;
  EXPECT_EQ(run({incoming("X", "1", {}, "X"), incoming("x ", "2", {}, "Y")}),
            nlohmann::json({{"error", "压缩包里有两个模组的 ID 相同：x "}}));
}

TEST_F(Install, ThreeBackupsOfEachModAreKept) {
  // Another mod's backups are left alone however many there are.
  for (int i = 1; i <= 4; ++i) put(".burrow-backup/2020010" + std::to_string(i) + "-000000/B/manifest.json", manifest("B", "1"));
  put("Lan/manifest.json", manifest("Lan", "0"));
  for (int v = 1; v <= 5; ++v) ASSERT_EQ(run({incoming("Lan", std::to_string(v), {})}).value("ok", false), true);
  std::vector<std::string> lan, other;
  for (const Backup& b : backupsIn(mods)) (b.info.id == "Lan" ? lan : other).push_back(b.info.version);
  EXPECT_EQ(lan, (std::vector<std::string>{"4", "3", "2"}));
  EXPECT_EQ(other.size(), 4u);
}

TEST_F(Install, ACrashedChangeIsRolledBackAtStart) {
  put("Lan/manifest.json", manifest("Lan", "1"));
  put(".burrow-stage-x/manifest.json", manifest("Lan", "2"));
  fs::create_directories(root + "/elsewhere/.burrow-stage-y");
  Change c;
  c.kind = "install";
  c.mods = mods;
  c.moves = {{mods + "/Lan", mods + "/.burrow-backup/1/Lan"}, {mods + "/.burrow-stage-x", mods + "/Lan", true}};
  c.stage = {mods + "/.burrow-stage-x", root + "/elsewhere/.burrow-stage-y"};
  ASSERT_FALSE(writeJournal(journalPath(ctx), c));
  fs::create_directories(mods + "/.burrow-backup/1");
  fs::rename(mods + "/Lan", mods + "/.burrow-backup/1/Lan");  // the crash came after the first rename

  recoverChanges(journalPath(ctx));
  EXPECT_EQ(files(), (std::map<std::string, std::string>{{"Lan/manifest.json", manifest("Lan", "1")}}));
  EXPECT_TRUE(fs::exists(root + "/elsewhere/.burrow-stage-y"));  // not the program's to remove
  std::optional<Change> after = readJournal(journalPath(ctx));
  ASSERT_TRUE(after);
  EXPECT_EQ(after->state, "rolledback");
  EXPECT_EQ(after->notice, "上次的更改因程序意外中断而没有完成，已全部还原。");
  recoverChanges(journalPath(ctx));  // once only
  EXPECT_EQ(readJournal(journalPath(ctx))->state, "rolledback");
}

TEST_F(Install, AnUndoIsCheckedAgainstTheDisk) {
  put("Lan/manifest.json", manifest("Lan", "1"));
  ASSERT_EQ(run({incoming("Lan", "2", {})}).value("ok", false), true);
  std::optional<Change> done = readJournal(journalPath(ctx));
  ASSERT_TRUE(done);
  Reversal r = reversalOf(*done, mods + "/.burrow-backup/later");
  ASSERT_EQ(r.error, "");
  ASSERT_EQ(r.moves.size(), 2u);
  EXPECT_EQ(r.moves[0].from, mods + "/Lan");
  EXPECT_EQ(r.moves[0].to, mods + "/.burrow-backup/later/Lan");
  EXPECT_EQ(r.moves[1].to, mods + "/Lan");
  // The backup taken away: the old folder can't come back.
  fs::rename(done->moves[0].to, root + "/gone");
  EXPECT_EQ(reversalOf(*done, mods + "/.burrow-backup/later").error,
            "磁盘上的目录已和上次更改后不同，无法撤销：找不到 " + done->moves[0].to);
  fs::rename(root + "/gone", done->moves[0].to);
  fs::create_directories(mods + "/.burrow-backup/later/Lan");
  EXPECT_EQ(reversalOf(*done, mods + "/.burrow-backup/later").error,
            "磁盘上的目录已和上次更改后不同，无法撤销：已有 " + mods + "/.burrow-backup/later/Lan");
}

}  // namespace
