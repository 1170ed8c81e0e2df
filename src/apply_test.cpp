// A set switch on the in-memory platform: a refusal names its folder and
// renames nothing (whole at every step: change_test.cpp).
#include "apply.h"

#include <gtest/gtest.h>

#include "platform/memory.h"
#include "test_mods.h"

namespace {

class Apply : public testmods::ModsOnMemory {};

TEST_P(Apply, ARefusalNamesTheFolderAndRenamesNothing) {
  mod("A", "A");
  mod(".burrow-off-B", "B");
  mod("B", "B2");
  const auto before = tree();
  ChangeRun run(ctx, mods, ChangeKind::Apply);
  EXPECT_EQ(applySet(run, {mods, {"A"}, {"B"}}).text(), "目标名称已存在，未覆盖：B");
  EXPECT_EQ(tree(), before);
}

TEST_P(Apply, TheSetsNameIsKeptForTheUndo) {
  mod("A", "A");
  {
    ChangeRun run(ctx, mods, ChangeKind::Apply);
    ApplyRequest req{mods, {"A"}, {}};
    req.name = "日常全开";
    ASSERT_EQ(applySet(run, req).text(), "");
  }
  const LastChange last = readLast(ctx);
  ASSERT_TRUE(last.change.has_value());
  EXPECT_EQ(last.change->about.value("name", ""), "日常全开");
}

ON_BOTH_RULES(Apply);

}  // namespace
