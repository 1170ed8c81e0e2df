// The state file on the in-memory platform: what "/load" gives back, and
// that a save which fails halfway leaves the last good document in place.
#include "state.h"

#include <gtest/gtest.h>

#include "encode.h"
#include "platform/memory.h"
#include "test_memory.h"

namespace {

using platform::memory::Call;
namespace memory = platform::memory;

class State : public testmemory::OnMemory {
 protected:
  void SetUp() override {
    OnMemory::SetUp();
    memory::addFolder(at("state"));
    ctx.statePath = at("state/burrow.json");
  }
  std::string load() { return loadAnswer({ctx, "", ""})->joined(); }
  std::string save(std::string_view body) { return encode(handleSave({ctx, "", body})); }

  Context ctx;
};

TEST_P(State, LoadGivesTheSavedDocumentOrAnEmptyObject) {
  EXPECT_EQ(load(), "{}") << "no file yet";
  memory::addFile(ctx.statePath, "");
  EXPECT_EQ(load(), "{}") << "an empty file";
  EXPECT_EQ(save(R"({"a": [1, "\u00e9"]})"), "true\n");
  EXPECT_EQ(load(), R"({"a": [1, "\u00e9"]})") << "kept byte for byte";
  memory::fail(Call::ReadFile, ctx.statePath);
  EXPECT_EQ(load(), "{}");
}

TEST_P(State, AFailedSaveKeepsTheLastDocument) {
  const std::string temp = ctx.statePath + ".tmp";
  for (Call call : {Call::WriteFile, Call::ReplaceFile}) {
    memory::reset(GetParam());
    memory::addFile(ctx.statePath, R"({"v":1})");
    memory::fail(call, temp);
    EXPECT_EQ(save(R"({"v":2})"), "false\n");
    EXPECT_EQ(load(), R"({"v":1})");
    if (call == Call::WriteFile) EXPECT_FALSE(memory::exists(temp)) << "the failed write left its part";
  }
}

TEST_P(State, NotJsonIsRefusedAndNothingWritten) {
  for (const char* body : {"", "{", "{} {}", "[1,]"}) {
    EXPECT_EQ(save(body), "false\n") << body;
  }
  EXPECT_FALSE(memory::exists(ctx.statePath));
  EXPECT_FALSE(memory::exists(ctx.statePath + ".tmp"));
}

TEST_P(State, NoStateFolderIsAFailedSave) {
  ctx.statePath = at("gone/burrow.json");
  EXPECT_EQ(save("{}"), "false\n");
}

ON_BOTH_RULES(State);

}  // namespace
