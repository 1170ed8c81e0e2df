// "开始游戏" on the in-memory platform: what keeps the launcher from being
// started, the launcher started on its own in the game folder, and the log
// followed a new piece at a time.
#include "play.h"

#include <gtest/gtest.h>

#include "platform/memory.h"
#include "test_mods.h"

namespace {

namespace memory = platform::memory;

class Play : public testmods::ModsOnMemory {
 protected:
  nlohmann::json call(nlohmann::json (*handler)(const Request&), const nlohmann::json& body) {
    return handler(Request{ctx, "", body.dump()});
  }
  std::string launcher() const { return at(std::string("Stardew Valley/") + (windows() ? "StardewModdingAPI.exe" : "StardewModdingAPI")); }
  std::string log() const { return at("logs/SMAPI-latest.txt"); }
};

TEST_P(Play, TheLauncherBesideModsIsStartedOnItsOwnInTheGameFolder) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
    std::string why;
  };
  // On Windows a Mods folder counts as installed only beside the launcher
  // itself; elsewhere beside either name, and only the script starts.
  std::vector<Case> cases = {
      {"the game running", [this] { memory::addFile(launcher(), "#!"); memory::setRunning(windows() ? "\"StardewModdingAPI.exe\",\"4242\"" : "StardewModdingAPI\n"); },
       "游戏运行中"},
      {"the process list unreadable", [this] { memory::addFile(launcher(), "#!"); memory::fail(memory::Call::ProcessList); },
       "无法检查游戏进程，暂未切换"},
      {"ready", [this] { memory::addFile(launcher(), "#!"); }, ""},
  };
  if (!windows()) {
    cases.push_back({"only the Windows launcher", [] {}, "找不到 SMAPI 的启动程序 StardewModdingAPI"});
    cases.push_back({"a launcher that is a folder", [this] { memory::addFolder(launcher()); }, "找不到 SMAPI 的启动程序 StardewModdingAPI"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    c.arrange();
    EXPECT_EQ(call(handleGame, {{"path", mods}}).value("why", "?"), c.why);
    nlohmann::json played = call(handlePlay, {{"path", mods}});
    std::vector<memory::RunCall> runs = memory::runs();
    if (!c.why.empty()) {
      EXPECT_EQ(played.value("error", ""), c.why);
      EXPECT_TRUE(runs.empty());
      continue;
    }
    ASSERT_EQ(played.value("ok", false), true) << played.dump();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_TRUE(runs[0].detached);
    EXPECT_EQ(runs[0].program, launcher());
    EXPECT_EQ(runs[0].folder, at("Stardew Valley"));
    EXPECT_EQ(runs[0].args, std::vector<std::string>{});
  }
  // Another folder than the one scanned.
  SetUp();
  memory::addFile(launcher(), "#!");
  EXPECT_EQ(call(handlePlay, {{"path", at("Elsewhere/Mods")}}).value("error", ""), "路径已变动，请重新扫描");
  EXPECT_TRUE(memory::runs().empty());
}

TEST_P(Play, TheLogIsFollowedANewPieceAtATime) {
  memory::addFile(log(), "line 1\nline 2\n", 100);
  auto follow = [&](nlohmann::json body) {
    body["path"] = mods;
    body["log"] = log();
    return call(handleGame, body);
  };
  // Written in the second of the start: the last run's log still.
  EXPECT_EQ(follow({{"from", 0}, {"since", 100}}).value("text", "?"), "");
  nlohmann::json d = follow({{"from", 0}, {"since", 99}});
  EXPECT_EQ(d.value("text", "?"), "line 1\nline 2\n");
  EXPECT_EQ(d.value("next", 0), 14);
  EXPECT_EQ(d.value("crash", -1), 0);
  // Only what was added since.
  memory::addFile(log(), "line 1\nline 2\nline 3\n", 101);
  d = follow({{"from", 14}, {"since", 100}});
  EXPECT_EQ(d.value("text", "?"), "line 3\n");
  EXPECT_EQ(d.value("next", 0), 21);
  // Shorter than what was read: a new log, read from its start.
  memory::addFile(log(), "new\n", 102);
  d = follow({{"from", 21}, {"since", 100}});
  EXPECT_EQ(d.value("text", "?"), "new\n");
  EXPECT_EQ(d.value("restart", false), true);
  EXPECT_EQ(d.value("next", 0), 4);
  // Older than the start: the last run's log, nothing of it yet.
  d = follow({{"from", 0}, {"since", 200}});
  EXPECT_EQ(d.value("text", "?"), "");
  EXPECT_EQ(d.value("next", -1), 0);
  // From the end, for a game started elsewhere.
  d = follow({{"end", true}});
  EXPECT_EQ(d.value("text", "?"), "");
  EXPECT_EQ(d.value("next", 0), 4);
  // The crash file's time, once SMAPI left one.
  memory::addFile(at("logs/SMAPI-crash.txt"), "crash", 150);
  EXPECT_EQ(follow({{"from", 4}, {"since", 100}}).value("crash", 0), 150);
  // A piece ends after its last line break: no character cut in two.
  memory::addFile(log(), "一行\n半行", 400);
  d = follow({{"from", 0}, {"since", 100}});
  EXPECT_EQ(d.value("text", "?"), "一行\n");
  EXPECT_EQ(d.value("next", 0), 7);
  // A piece at most per answer.
  memory::addFile(log(), std::string(kFollowPiece + 10, 'x'), 500);
  d = follow({{"from", 0}, {"since", 100}});
  EXPECT_EQ(d.value("text", "").size(), kFollowPiece);
  EXPECT_EQ(d.value("next", 0u), kFollowPiece);
}

ON_BOTH_RULES(Play);

}  // namespace
