// The backup folder on the in-memory platform: never a link, only real
// stamp folders listed and pruned, and a pruning cut short never listed.
#include "backups.h"

#include <gtest/gtest.h>

#include "platform/memory.h"
#include "test_mods.h"

namespace {

namespace memory = platform::memory;

class Backups : public testmods::ModsOnMemory {
 protected:
  std::vector<std::string> listed() const {
    std::vector<std::string> out;
    for (const Backup& b : backupsIn(mods)) out.push_back(b.dir);
    return out;
  }
  std::string dir(const std::string& stamp) const { return native::join({stamp, "Lan"}); }
};

// An install moved the old mod into the folder the link led to, and the
// pruning then deleted folders the player kept there.
TEST_P(Backups, ALinkedBackupFolderIsRefusedAndNothingMoves) {
  mod("Lan", "Lan");
  for (int i = 1; i <= 4; ++i) memory::addFile(at("elsewhere/2020010" + std::to_string(i) + "-000000/Lan/manifest.json"), testmods::manifest("Lan", "1"));
  memory::addLink(in(".burrow-backup"), at("elsewhere"));
  const auto before = memory::paths();
  EXPECT_EQ(install({incoming("Lan", "2")}), (nlohmann::json{{"error", std::string(kBackupIsLink)}}));
  EXPECT_EQ(memory::paths(), before);
  EXPECT_EQ(listed(), std::vector<std::string>{});
  pruneBackups(mods, {"lan"});
  EXPECT_EQ(memory::paths(), before);
}

// A plain file of that name was refused as "是链接".
TEST_P(Backups, ABackupFolderThatIsAFileIsRefusedForWhatItIs) {
  mod("Lan", "Lan");
  put(".burrow-backup", "a file");
  const auto before = tree();
  EXPECT_EQ(install({incoming("Lan", "2")}),
            (nlohmann::json{{"error", "备份目录 .burrow-backup 不是文件夹，未做任何更改"}}));
  EXPECT_EQ(tree(), before);
}

TEST_P(Backups, OnlyRealStampsAreListedAndPruned) {
  for (const char* stamp : {"20261225-100000", "20261225-100000-2", "20261225-100001", "20261226-000000",
                            "20261301-000000", "20260230-000000", "20261225-250000", "20261225-100000-1",
                            "20261225-100000-02", "20261225-100000-x", "2026122-1000000", "notes"})
    mod(".burrow-backup/" + std::string(stamp) + "/Lan", "Lan", stamp);
  mod("far/Lan", "Lan", "far");
  memory::addLink(in(".burrow-backup/20261227-000000"), in("far"));
  EXPECT_EQ(listed(), (std::vector<std::string>{dir("20261226-000000"), dir("20261225-100001"),
                                                dir("20261225-100000-2"), dir("20261225-100000")}));
  pruneBackups(mods, {"lan"});
  EXPECT_EQ(listed(), (std::vector<std::string>{dir("20261226-000000"), dir("20261225-100001"),
                                                dir("20261225-100000-2")}));
  EXPECT_FALSE(memory::exists(in(".burrow-backup/20261225-100000"))) << "no empty stamp folder left";
  for (const char* kept : {"20261301-000000", "20261225-100000-1", "notes"})
    EXPECT_TRUE(memory::exists(in(".burrow-backup/" + std::string(kept) + "/Lan/own.txt"))) << kept;
  EXPECT_TRUE(memory::exists(in("far/Lan/own.txt")));
}

// Stopped at any step, a pruning leaves every listed backup whole.
TEST_P(Backups, APruningCutShortIsNeverListed) {
  auto arrange = [this] {
    for (int i = 1; i <= 4; ++i) {
      const std::string stamp = ".burrow-backup/2026122" + std::to_string(i) + "-000000/Lan";
      mod(stamp, "Lan", std::to_string(i));
      put(stamp + "/a.txt", "a");
      put(stamp + "/z.txt", "z");
    }
  };
  arrange();
  const std::size_t start = memory::changingCalls();
  pruneBackups(mods, {"lan"});
  const std::size_t steps = memory::changingCalls() - start;
  ASSERT_GT(steps, 3u);
  for (std::size_t n = 1; n <= steps; ++n) {
    SetUp();
    arrange();
    memory::failNth(n, memory::After::Stop);
    pruneBackups(mods, {"lan"});
    memory::clearFailures();
    for (const Backup& b : backupsIn(mods)) {
      for (const char* f : {"a.txt", "z.txt", "own.txt"})
        EXPECT_TRUE(memory::exists(native::join({b.path, f}))) << "step " << n << ": " << b.dir;
    }
    pruneBackups(mods, {"lan"});
    EXPECT_EQ(platform::listFolder(in(".burrow-backup")).entries.size(), 3u) << "step " << n << ": trash left";
  }
}

ON_BOTH_RULES(Backups);

}  // namespace
