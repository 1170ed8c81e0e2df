// Switching on the in-memory platform: the refusals that need a failing
// system call or a running game, and renames failing in the middle of a
// batch, under both path rules.
#include "toggle.h"

#include <gtest/gtest.h>

#include <functional>

#include "mods_path.h"
#include "platform/memory.h"
#include "test_memory.h"

namespace {

using platform::memory::Call;
namespace memory = platform::memory;

const char kOff[] = ".burrow-off-";

class Toggle : public testmemory::OnMemory {
 protected:
  void SetUp() override {
    OnMemory::SetUp();
    mods = installGame();
    for (const char* name : {"A", "B", "C", "D"}) addMod(std::string("Stardew Valley/Mods/") + name);
    storeModsPath(ctx, mods);
    memory::addFolder(at("state"));
    ctx.statePath = at("state/burrow.json");
  }
  nlohmann::json post(const std::vector<std::string>& dirs, bool on) {
    return toggle(ctx, nlohmann::json{{"path", mods}, {"dirs", dirs}, {"on", on}}.dump());
  }
  std::string in(const std::string& name) const { return native::join({mods, name}); }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const platform::Entry& e : platform::listFolder(mods).entries) out.push_back(e.name);
    return out;
  }
  static nlohmann::json error(const std::string& text) { return {{"error", text}}; }

  Context ctx;
  std::string mods;
};

TEST_P(Toggle, SwitchesABatchOffAndOnAgain) {
  EXPECT_EQ(post({"A", "C"}, false), nlohmann::json({{"ok", true}}));
  EXPECT_EQ(names(), std::vector<std::string>({".burrow-off-A", ".burrow-off-C", "B", "D"}));
  EXPECT_TRUE(memory::exists(in(".burrow-off-A/manifest.json"))) << "the folder moved whole";
  EXPECT_EQ(post({"C"}, true), nlohmann::json({{"ok", true}}));
  EXPECT_EQ(names(), std::vector<std::string>({".burrow-off-A", "B", "C", "D"}));
}

TEST_P(Toggle, ABatchIsJournalledWithItsLocalTime) {
  memory::setNow(1797908640);  // 2026-12-22 03:04 UTC
  memory::setZoneMinutes(8 * 60);
  ASSERT_EQ(post({"B"}, false), nlohmann::json({{"ok", true}}));
  nlohmann::json journal = nlohmann::json::parse(memory::bytesOf(at("state/journal.json")));
  EXPECT_EQ(journal["kind"], "switch");
  EXPECT_EQ(journal["time"], "2026-12-22 11:04:00");
}

TEST_P(Toggle, RefusalsRenameNothing) {
  const std::vector<std::string> before = names();
  struct Case {
    const char* what;
    std::function<void()> arrange;
    std::vector<std::string> dirs;
    const char* want;
  } cases[] = {
      {"the game running", [] { memory::setRunning("init\nStardewModdingAPI.exe\n"); }, {"A"},
       "请先退出星露谷，再切换模组。"},
      {"no list of running programs", [] { memory::fail(Call::ProcessList); }, {"A"},
       "无法检查游戏进程，暂未切换"},
      {"a target whose status fails", [this] { memory::fail(Call::OwnStatus, in(".burrow-off-B")); },
       {"A", "B"}, "目标名称已存在，未覆盖"},
      {"a manifest that can't be read", [this] { memory::fail(Call::ReadFile, in("B/manifest.json")); },
       {"A", "B"}, "目录已变动，请重新扫描"},
      {"a folder whose status fails", [this] { memory::fail(Call::OwnStatus, in("B")); }, {"A", "B"},
       "只支持独立模组目录"},
  };
  for (const Case& c : cases) {
    SetUp();
    c.arrange();
    EXPECT_EQ(post(c.dirs, false), error(c.want)) << c.what;
    EXPECT_EQ(names(), before) << c.what;
  }
}

// Either separator splits a name under the Windows rules, only '/' under
// the POSIX ones, where "A\B" is a folder name like any other.
TEST_P(Toggle, ANameWithASeparatorIsNoModFolder) {
  EXPECT_EQ(post({"A", "x/y"}, false), error("只支持独立模组目录"));
  EXPECT_EQ(post({"A", "x\\y"}, false), error(windows() ? "只支持独立模组目录" : "目录已变动，请重新扫描"));
  EXPECT_EQ(names(), std::vector<std::string>({"A", "B", "C", "D"}));
}

// A mod inside a pack folder ("只支持独立模组目录" for every one of them
// before) switches by its own folder; the parts before it must be real
// folders, and its manifest must be its own.
TEST_P(Toggle, ModsInPackFoldersSwitchByTheirOwnFolder) {
  addMod("Stardew Valley/Mods/Pack/Mod");
  addMod("Stardew Valley/Mods/Pack/Inner/Deep");
  memory::addFolder(at("elsewhere/Far"));
  memory::addFile(at("elsewhere/manifest.json"), "{}");
  memory::addLink(in("Linked"), in("Pack"));
  memory::addFolder(in("Borrowed"));
  memory::addLink(in("Borrowed/manifest.json"), at("elsewhere/manifest.json"));
  const std::string sep = windows() ? "\\" : "/";
  EXPECT_EQ(post({"Pack/Mod", "Pack" + sep + "Inner" + sep + "Deep"}, false), nlohmann::json({{"ok", true}}));
  EXPECT_TRUE(memory::exists(in("Pack/.burrow-off-Mod/manifest.json")));
  EXPECT_TRUE(memory::exists(in("Pack/Inner/.burrow-off-Deep/manifest.json")));
  EXPECT_EQ(post({"Pack/Mod"}, true), nlohmann::json({{"ok", true}}));
  EXPECT_TRUE(memory::exists(in("Pack/Mod/manifest.json")));
  for (const char* name : {"Linked/Mod", "Pack/", "/", "Pack//Mod", ".burrow-off-Pack/Mod", "Pack/../Pack/Mod"})
    EXPECT_EQ(post({"A", name}, false), error("只支持独立模组目录")) << name;
  EXPECT_EQ(post({"A", "Borrowed"}, false), error("目录已变动，请重新扫描"));
  EXPECT_EQ(names(), std::vector<std::string>({"A", "B", "Borrowed", "C", "D", "Linked", "Pack"}));
}

// A name given twice planned two renames of one folder: the second failed
// with the system's English text and both absolute paths.
TEST_P(Toggle, ANameGivenTwiceIsRefusedBeforeAnyStep) {
  addMod("Stardew Valley/Mods/Pack/Mod");
  std::vector<std::vector<std::string>> cases = {{"A", "B", "A"}, {"Pack/Mod", "B", "Pack/Mod"}};
  if (windows()) cases.push_back({"Pack/Mod", "Pack\\Mod"});
  for (const auto& dirs : cases) {
    const std::size_t start = memory::changingCalls();
    EXPECT_EQ(post(dirs, false), error("同一目录列出了两次")) << dirs.back();
    EXPECT_EQ(memory::changingCalls(), start) << dirs.back();
  }
}

TEST_P(Toggle, ARenameFailingMidBatchPutsTheEarlierOnesBack) {
  memory::fail(Call::MoveFolder, in("C"));
  EXPECT_EQ(post({"A", "B", "C", "D"}, false),
            error("rename " + in("C") + " " + in(std::string(kOff) + "C") + ": Input/output error"));
  EXPECT_EQ(names(), std::vector<std::string>({"A", "B", "C", "D"}));
}

TEST_P(Toggle, ARenameBackFailingTooLeavesThatOneSwitchedAndNamesTheFirstFailure) {
  memory::fail(Call::MoveFolder, in("C"));
  memory::fail(Call::MoveFolder, in(std::string(kOff) + "B"));
  EXPECT_EQ(post({"A", "B", "C", "D"}, false),
            error("rename " + in("C") + " " + in(std::string(kOff) + "C") + ": Input/output error"));
  EXPECT_EQ(names(), std::vector<std::string>({".burrow-off-B", "A", "C", "D"}))
      << "B stays off; the renames back go on down to A";
}

ON_BOTH_RULES(Toggle);

}  // namespace
