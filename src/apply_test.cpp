// A set switch on the in-memory platform: stopped at every step under both
// path rules, it is whole before or after once the next start rolled back.
#include "apply.h"

#include <gtest/gtest.h>

#include "platform/memory.h"
#include "test_mods.h"

namespace {

class Apply : public testmods::ModsOnMemory {};

TEST_P(Apply, StoppedAtEveryStepASetSwitchIsWholeBeforeOrAfter) {
  auto arrange = [this] {
    for (const char* name : {"A", "B", ".burrow-off-C", "Pack/D", "Pack/.burrow-off-E"}) mod(name, name);
  };
  auto act = [this] {
    ChangeRun run(ctx, mods, ChangeKind::Apply);
    const std::string sep = windows() ? "\\" : "/";
    applySet(run, {mods, {"A", "B", "Pack" + sep + "D"}, {"C", "Pack" + sep + "E"}});
  };
  EXPECT_WHOLE(everyStep(arrange, act));
}

TEST_P(Apply, ARefusalNamesTheFolderAndRenamesNothing) {
  mod("A", "A");
  mod(".burrow-off-B", "B");
  mod("B", "B2");
  const auto before = tree();
  ChangeRun run(ctx, mods, ChangeKind::Apply);
  EXPECT_EQ(applySet(run, {mods, {"A"}, {"B"}}), "目标名称已存在，未覆盖：B");
  EXPECT_EQ(tree(), before);
}

TEST_P(Apply, TheSetsNameIsKeptForTheUndo) {
  mod("A", "A");
  {
    ChangeRun run(ctx, mods, ChangeKind::Apply);
    ApplyRequest req{mods, {"A"}, {}};
    req.name = "日常全开";
    ASSERT_EQ(applySet(run, req), "");
  }
  const LastChange last = readLast(ctx);
  ASSERT_TRUE(last.change.has_value());
  EXPECT_EQ(last.change->about.value("name", ""), "日常全开");
}

ON_BOTH_RULES(Apply);

}  // namespace
