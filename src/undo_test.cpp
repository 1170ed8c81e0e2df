// Undoing on the in-memory platform: checked against the disk first, then
// a change run of its own (whole at every step: change_test.cpp).
#include "undo.h"

#include <gtest/gtest.h>

#include "platform/memory.h"
#include "test_mods.h"

namespace {

namespace memory = platform::memory;

class Undo : public testmods::ModsOnMemory {
 protected:
  nlohmann::json undo() { return handleUndo(Request{ctx, "", nlohmann::json{{"path", mods}}.dump()}); }
  void installThree() {
    mod("A", "A");
    mod("Pack/.burrow-off-B", "B");
    ASSERT_EQ(install({incoming("A", "2", {{"a.txt", "new A"}}), incoming("B", "2"), incoming("C", "1", {}, "C")})
                  .value("ok", false),
              true);
  }
};

TEST_P(Undo, AnUndoIsCheckedAgainstTheDisk) {
  mod("Lan", "Lan");
  ASSERT_EQ(install({incoming("Lan", "2")}).value("ok", false), true);
  Change done = readJournal(journal()).change;
  const std::string later = in(".burrow-backup/later");
  auto reversal = [&](std::vector<Move>& moves) { return reversalOf(done, later, moves).text(); };
  std::vector<Move> moves;
  ASSERT_EQ(reversal(moves), "");
  ASSERT_EQ(moves.size(), 2u);
  EXPECT_EQ(moves[0].from, in("Lan"));
  EXPECT_EQ(moves[0].to, native::join({later, "Lan"}));
  EXPECT_EQ(moves[1].to, in("Lan"));
  // The backup taken away: the old folder can't come back.
  ASSERT_FALSE(platform::moveFolder(done.moves[0].to, at("gone")));
  EXPECT_EQ(reversal(moves), "磁盘上的目录已和上次更改后不同，无法撤销：找不到 " + done.moves[0].to);
  ASSERT_FALSE(platform::moveFolder(at("gone"), done.moves[0].to));
  memory::addFolder(native::join({later, "Lan"}));
  EXPECT_EQ(reversal(moves), "磁盘上的目录已和上次更改后不同，无法撤销：已有 " + native::join({later, "Lan"}));
}

TEST_P(Undo, AnUndoneInstallLeavesNoEmptyBackupFolder) {
  installThree();
  memory::setNow(100);
  ASSERT_EQ(undo().value("ok", false), true);
  for (const platform::Entry& e : platform::listFolder(in(".burrow-backup")).entries) {
    platform::Listing l = platform::listFolder(native::join({in(".burrow-backup"), e.name}));
    EXPECT_FALSE(l.entries.empty()) << e.name;
  }
  EXPECT_EQ(platform::listFolder(in(".burrow-backup")).entries.size(), 1u) << "the new versions' backup only";
  EXPECT_EQ(undo(), (nlohmann::json{{"error", "没有可以撤销的更改"}}));
}

ON_BOTH_RULES(Undo);

}  // namespace
