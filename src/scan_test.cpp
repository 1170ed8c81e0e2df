// Scans on the in-memory platform, under both path rules: the manifests and
// problems found, the log and its stamp, and the refusals.
#include "scan.h"

#include <gtest/gtest.h>

#include "mods_path.h"
#include "platform/memory.h"
#include "test_memory.h"

namespace {

using platform::memory::Call;
namespace memory = platform::memory;

// 2026-12-22 03:04 UTC.
constexpr std::int64_t kLogTime = 1797908640;

class Scan : public testmemory::OnMemory {
 protected:
  void SetUp() override {
    OnMemory::SetUp();
    mods = installGame();
    log = at("logs/SMAPI-latest.txt");
  }
  std::string in(const std::string& rel) const { return native::join({mods, rel}); }
  nlohmann::json post(const nlohmann::json& body) { return nlohmann::json::parse(scanAnswer({ctx, "", body.dump()})->joined()); }

  Context ctx;
  std::string mods, log;
};

TEST_P(Scan, ManifestsProblemsAndTheLog) {
  addMod("Stardew Valley/Mods/A", "a");
  addMod("Stardew Valley/Mods/Pack/B", "b");
  memory::addFile(in("Pack/C/MANIFEST.JSON"), "c");
  addMod("Stardew Valley/Mods/.burrow-off-D", "d");
  addMod("Stardew Valley/Mods/.git/E", "hidden");
  memory::addFolder(in("Shut"));
  memory::fail(Call::ListFolder, in("Shut"));
  memory::addLink(in("Linked"), in("A"));
  memory::addFile(log, "log text", kLogTime);
  memory::setZoneMinutes(8 * 60);

  nlohmann::json answer = post({{"path", mods}, {"log", log}});
  const std::string sep = windows() ? "\\" : "/";
  nlohmann::json want = {
      {"path", mods},
      {"log", "log text"},
      {"stamp", "2026-12-22 11:04"},
      {"mods", {{"A", "a"}, {"Pack" + sep + "B", "b"}, {"Pack" + sep + "C", "c"}, {".burrow-off-D", "d"}}},
      {"issues", {in("Linked") + " 链接已跳过", in("Shut") + " 无法读取"}},
      {"targets", nlohmann::json::object()},
  };
  EXPECT_EQ(answer, want);
  EXPECT_EQ(detect(ctx), mods) << "a successful scan makes the path current";
}

// SMAPI loads a folder that holds a manifest as one mod: the template a
// framework ships inside its folder gave a false mod with a false missing
// requirement.
TEST_P(Scan, NothingBelowAFolderThatHoldsAManifest) {
  addMod("Stardew Valley/Mods/Framework", "framework");
  addMod("Stardew Valley/Mods/Framework/ContentPackTemplate", "template");
  memory::addLink(in("Framework/link"), in("Framework"));
  addMod("Stardew Valley/Mods/Pack/Part", "part");
  addMod("Stardew Valley/Mods/Pack/Part/old copy", "old");
  memory::addFile(in("manifest.json"), "top");
  nlohmann::json answer = post({{"path", mods}});
  const std::string sep = windows() ? "\\" : "/";
  EXPECT_EQ(answer["mods"], nlohmann::json({{".", "top"}, {"Framework", "framework"}, {"Pack" + sep + "Part", "part"}}))
      << "the Mods folder itself is always walked";
  EXPECT_EQ(answer["issues"], nlohmann::json::array());
}

// Under Wine a chain of folders thousands deep took minutes to walk whole.
TEST_P(Scan, FoldersNestedPastTheBoundAreNamedNotWalked) {
  std::string deep = "Deep";
  for (std::size_t i = 1; i < kMaxFolderDepth; ++i) deep += "/d";
  addMod("Stardew Valley/Mods/" + deep + "/Lost", "lost");
  addMod("Stardew Valley/Mods/A", "a");
  nlohmann::json answer = post({{"path", mods}});
  EXPECT_EQ(answer["mods"], nlohmann::json({{"A", "a"}}));
  EXPECT_EQ(answer["issues"], nlohmann::json({in(deep) + " 无法读取"}));
}

TEST_P(Scan, TheLogsNotes) {
  addMod("Stardew Valley/Mods/A");
  memory::addFile(at("logs/SMAPI-latest.log"), "not a text file");
  memory::addFolder(at("logs/folder.txt"));
  memory::addFile(at("logs/big.txt"), std::string(67108865, 'x'));
  memory::addFile(at("logs/unread.txt"), "never read", kLogTime);
  memory::fail(Call::ReadFile, at("logs/unread.txt"));
  for (const std::string& path : {at("logs/missing.txt"), at("logs/SMAPI-latest.log"), at("logs/folder.txt")}) {
    nlohmann::json answer = scan(ctx, mods, path);
    EXPECT_EQ(answer["stamp"], "未找到日志") << path;
    EXPECT_EQ(answer["log"], "") << path;
  }
  nlohmann::json big = scan(ctx, mods, at("logs/big.txt"));
  EXPECT_EQ(big["stamp"], "日志超过 64 MB，已跳过");
  EXPECT_EQ(big["log"], "");
  nlohmann::json unread = scan(ctx, mods, at("logs/unread.txt"));
  EXPECT_EQ(unread["stamp"], "2026-12-22 03:04") << "a log that fails to read still has its time";
  EXPECT_EQ(unread["log"], "");
}

// The page asks for the folder first and the log's text after its first
// screen: the scan then leaves the texts out and reads no log, and "/log"
// gives the log's part of the answer the scan would have given.
TEST_P(Scan, TheLogsTextLeftOutAndAskedForApart) {
  addMod("Stardew Valley/Mods/A", "a");
  memory::addFile(log, "log text", kLogTime);
  memory::addFile(at("logs/SMAPI-crash.txt"), "crash text", kLogTime);
  const nlohmann::json whole = post({{"path", mods}, {"log", log}});
  ASSERT_EQ(whole["crash"], "crash text");

  auto logPart = [&](const nlohmann::json& body) {
    return nlohmann::json::parse(logAnswer({ctx, "", body.dump()})->joined());
  };
  EXPECT_EQ(logPart({{"path", mods}, {"log", log}}),
            nlohmann::json({{"log", "log text"}, {"stamp", whole["stamp"]}, {"crash", "crash text"}, {"crashstamp", whole["crashstamp"]}}));
  EXPECT_EQ(logPart({{"path", mods}, {"log", at("logs/none.txt")}}), nlohmann::json({{"log", ""}, {"stamp", "未找到日志"}, {"logAt", at("logs/none.txt")}}));
  EXPECT_EQ(logPart({{"path", at("Stardew Valley")}, {"log", log}}),
            nlohmann::json({{"error", "请在路径设置填写已安装 SMAPI 的游戏 Mods 文件夹完整路径。"}}));

  nlohmann::json bare = post({{"path", mods}, {"log", log}, {"LOGTEXT", false}});
  nlohmann::json want = whole;
  want.erase("log");
  want.erase("crash");
  EXPECT_EQ(bare, want) << "the stamps stay, the texts go";
}

TEST_P(Scan, TheDefaultLogLiesUnderAppData) {
  addMod("Stardew Valley/Mods/A");
  memory::setEnv("APPDATA", at("AppData/Roaming"));
  memory::addFile(at("AppData/Roaming/StardewValley/ErrorLogs/SMAPI-latest.txt"), "default log", kLogTime);
  EXPECT_EQ(post({{"path", mods}})["log"], "default log");
}

// A player pastes the game folder as often as its Mods folder.
TEST_P(Scan, AGameFolderStandsForItsModsFolder) {
  addMod("Stardew Valley/Mods/A", "a");
  nlohmann::json answer = post({{"path", at("Stardew Valley")}});
  EXPECT_EQ(answer["path"], mods);
  EXPECT_EQ(detect(ctx), mods);
}

// An empty path field meant "find it for me", yet the last path came back.
TEST_P(Scan, AnEmptyPathSearchesAfreshNotTheLastPath) {
  addMod("Stardew Valley/Mods/A", "a");
  const std::string other = installGame("Other Game");
  addMod("Other Game/Mods/B", "b");
  memory::setModsCandidates({other});
  ASSERT_EQ(post({{"path", mods}})["path"], mods);
  EXPECT_EQ(post({{"path", ""}})["path"], other);
  EXPECT_EQ(detect(ctx), other);
}

TEST_P(Scan, Refusals) {
  const std::string noManifest = "未找到 manifest.json，请检查目录和读取权限";
  const std::string noSmapi = "这里没有 SMAPI：请填写装有 SMAPI 的游戏文件夹，或其中的 Mods 文件夹。";
  memory::addFolder(at("bare/Mods"));
  memory::addFile(at("bare/readme.txt"));
  memory::addFolder(at("linked"));
  memory::addLink(at("linked/Mods"), at("bare/Mods"));
  const std::string modsLink = "Mods 是一个链接，请填写它指向的真实文件夹";
  const std::pair<std::string, std::string> cases[] = {
      {"", "请在路径设置填写已安装 SMAPI 的游戏 Mods 文件夹完整路径。"},
      {"Mods", "请填写 Mods 文件夹完整路径"},
      {at("bare/Mods"), noSmapi},
      {at("bare"), noSmapi},
      {at("nowhere/Mods"), "这个文件夹不存在"},
      {at("bare/readme.txt"), "这是一个文件，不是文件夹"},
      {at("linked/Mods"), modsLink},
      {at("linked"), modsLink},
  };
  for (const auto& [path, error] : cases) EXPECT_EQ(post({{"path", path}}), nlohmann::json({{"error", error}})) << path;
  memory::addFile(in("A/readme.txt"));
  EXPECT_EQ(detect(ctx), "") << "a refused scan keeps no path";
  // An empty Mods folder of an installed game is refused, but kept: the
  // first mod goes in there.
  EXPECT_EQ(post({{"path", mods}}), nlohmann::json({{"error", noManifest}, {"path", mods}}));
  EXPECT_EQ(detect(ctx), mods);
}

ON_BOTH_RULES(Scan);

}  // namespace
