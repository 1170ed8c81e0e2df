// A set switch that carries settings, on the in-memory platform: the set
// left keeps what its mods hold now, the set entered has its copies written,
// all one change, undone byte for byte (whole at every step: change_test's
// table).
#include "set_settings.h"

#include <gtest/gtest.h>

#include "apply.h"
#include "platform/memory.h"
#include "test_mods.h"
#include "undo.h"

namespace {

namespace memory = platform::memory;

const std::string kLeft = "aaaaaaaaaaaaaaaa", kEntered = "bbbbbbbbbbbbbbbb";

class SetSettings : public testmods::ModsOnMemory {
 protected:
  std::string settings() const { return settingsFolder(ctx); }
  std::string store(const std::string& key) const { return storePath(settings(), key); }
  std::string sep() const { return windows() ? "\\" : "/"; }

  // A mod of each kind the switch meets: A on and left off, B on in both
  // sets (its file named in capitals), C off and switched on, D on in both
  // with no copy in the set entered; the set left also keeps the settings
  // of Z, and the set entered those of Y, neither installed.
  void arrange() {
    mod("A", "A");
    put("A/config.json", "A as played");
    mod("B", "B");
    put("B/Config.JSON", "B as played");
    mod(".burrow-off-C", "C");
    put(".burrow-off-C/config.json", "C as last left");
    mod("Pack/D", "D");
    put("Pack/D/config.json", "D shared");
    ASSERT_FALSE(writeStore(store(kLeft), {{"A", "A", "A", "config.json", "A saved earlier"},
                                           {"Z", "Z", "Z", "config.json", "Z kept"}}));
    ASSERT_FALSE(writeStore(store(kEntered), {{"B", "B", "B", "config.json", "B of the other farm"},
                                              {"C", "C", "C", "config.json", "C of the other farm"},
                                              {"Y", "Y", "Y", "config.json", "Y kept"}}));
  }
  ApplyRequest request(bool check = false) const {
    ApplyRequest r{mods, {"A"}, {"C"}, "", {}, {}, check};
    r.leave = {kLeft, {{"A", "A", "A"}, {"B", "B", "B"}, {"D", "D", "Pack" + sep() + "D"}}};
    r.enter = {kEntered, {{"B", "B", "B"}, {"C", "C", "C"}, {"D", "D", "Pack" + sep() + "D"}}};
    return r;
  }
  std::string apply(SettingsPlan& plan, bool check = false) {
    ChangeRun run(ctx, mods, ChangeKind::Apply);
    return applySet(run, request(check), settings(), &plan).text();
  }
  std::map<std::string, std::string> copies(const std::string& key) const {
    std::vector<Copy> read;
    EXPECT_EQ(readStore(store(key), read).text(), "");
    std::map<std::string, std::string> out;
    for (const Copy& c : read) out[c.id] = c.file + "=" + c.bytes;
    return out;
  }
};

TEST_P(SetSettings, TheSetLeftKeepsWhatItsModsHoldAndTheSetEnteredIsWritten) {
  arrange();
  const auto before = tree();
  SettingsPlan dry;
  ASSERT_EQ(apply(dry, true), "");
  EXPECT_EQ(tree(), before) << "a dry run changes nothing";
  EXPECT_EQ(dry.saved, 3u);
  EXPECT_EQ(dry.written, 2u);
  ASSERT_EQ(dry.kept.size(), 1u);
  EXPECT_EQ(dry.kept[0].id, "Y");

  SettingsPlan plan;
  ASSERT_EQ(apply(plan), "");
  EXPECT_EQ(plan.saved, 3u);
  EXPECT_EQ(plan.written, 2u);
  EXPECT_EQ(memory::bytesOf(in("B/Config.JSON")), "B of the other farm") << "written under the mod's own name";
  EXPECT_EQ(memory::bytesOf(in("C/config.json")), "C of the other farm");
  EXPECT_EQ(memory::bytesOf(in("Pack/D/config.json")), "D shared") << "no copy: the file stays";
  EXPECT_EQ(memory::bytesOf(in(".burrow-off-A/config.json")), "A as played");
  const std::map<std::string, std::string> left = {{"A", "config.json=A as played"},
                                                   {"B", "Config.JSON=B as played"},
                                                   {"D", "config.json=D shared"},
                                                   {"Z", "config.json=Z kept"}};
  EXPECT_EQ(copies(kLeft), left);
  EXPECT_EQ(copies(kEntered).size(), 3u) << "the set entered keeps every copy, Y's too";
  // The files replaced went into the change's backup.
  bool backedUp = false;
  for (const auto& [p, v] : tree()) backedUp = backedUp || v == "=B as played";
  EXPECT_TRUE(backedUp);
  for (const auto& [p, v] : tree()) EXPECT_EQ(p.find(".burrow-stage-"), std::string::npos) << p;

  // Undone: every file as it was, at its own path.
  nlohmann::json undone =
      handleUndo(Request{ctx, "", nlohmann::json{{"path", mods}}.dump()});
  ASSERT_EQ(undone.value("ok", false), true) << undone.dump();
  const auto now = tree();
  for (const auto& [p, v] : before) {
    auto it = now.find(p);
    EXPECT_TRUE(it != now.end() && it->second == v) << p;
  }
}

TEST_P(SetSettings, TheSameSetLeftAndEnteredOnlySavesIt) {
  arrange();
  SettingsPlan plan;
  ChangeRun run(ctx, mods, ChangeKind::Apply);
  ApplyRequest r = request();
  r.enter.set = kLeft;
  ASSERT_EQ(applySet(run, r, settings(), &plan).text(), "");
  EXPECT_EQ(memory::bytesOf(in("B/Config.JSON")), "B as played");
  EXPECT_EQ(copies(kLeft).at("B"), "Config.JSON=B as played");
}

TEST_P(SetSettings, RefusalsChangeNothing) {
  struct Case {
    const char* what;
    std::function<void(ApplyRequest&)> edit;
    std::function<void()> disk;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"a key that is none", [](ApplyRequest& r) { r.enter.set = "../../x"; }, [] {}, "组合的设置记录无法识别"},
      {"a folder gone", [](ApplyRequest& r) { r.enter.mods.push_back({"Q", "Q", "Q"}); },
       [this] { ASSERT_FALSE(writeStore(store(kEntered), {{"Q", "Q", "Q", "config.json", "q"}})); },
       "目录已变动，请重新扫描"},
      {"a name outside Mods", [](ApplyRequest& r) { r.leave.mods.push_back({"X", "X", ".."}); }, [] {},
       "只支持独立模组目录：.."},
      {"a store that can't be read", [](ApplyRequest&) {},
       [this] { memory::addFile(native::join({store(kLeft), "copies.json"}), "{not json"); },
       "组合保存的设置无法读取"},
      {"a settings file that is a link", [](ApplyRequest&) {},
       [this] {
         platform::removeFile(in("A/config.json"));
         memory::addLink(in("A/config.json"), at("elsewhere"));
       },
       "无法读取模组的设置文件：A"},
  };
  for (const Case& c : cases) {
    SetUp();
    arrange();
    c.disk();
    const auto before = tree();
    ApplyRequest r = request();
    c.edit(r);
    {
      SettingsPlan plan;
      ChangeRun run(ctx, mods, ChangeKind::Apply);
      EXPECT_EQ(applySet(run, r, settings(), &plan).text(), c.error) << c.what;
    }
    EXPECT_EQ(tree(), before) << c.what;
  }
}

// The journal of a switch names the settings folder beside it; a path
// anywhere else in the state folder is not to be trusted.
TEST_P(SetSettings, AJournalNamingTheStateFolderOutsideTheStoresIsNotTrusted) {
  arrange();
  Change c;
  c.kind = ChangeKind::Apply;
  c.id = "0011223344556677";
  c.mods = mods;
  c.moves = {{store(kLeft), native::join({settings(), ".burrow-old-0011223344556677"})}};
  ASSERT_FALSE(writeJournal(journal(), c));
  EXPECT_EQ(readJournal(journal()).status, Journal::Status::Trusted);
  c.moves = {{store(kLeft), at("state/burrow.json")}};
  ASSERT_FALSE(writeJournal(journal(), c));
  EXPECT_EQ(readJournal(journal()).status, Journal::Status::Unfit);
}

ON_BOTH_RULES(SetSettings);

}  // namespace
