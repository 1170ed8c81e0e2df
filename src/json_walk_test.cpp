// The lenient walk: what it takes for one JSON value and what it refuses,
// strings decoded as they are written, and nesting it won't recurse into.
#include "json_walk.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Whether the text is one value, walked whole.
bool walksWhole(std::string_view text) {
  JsonWalk w(text);
  w.skip();
  return w.finished();
}

TEST(JsonWalk, TakesLenientJsonAndRefusesTheRest) {
  const std::pair<std::string_view, bool> cases[] = {
      {R"({"a": [1, 2.5e3, true, null, "x"], "b": {}})", true},
      {"{ // a comment\n \"a\": /* another */ 1, }", true},
      {R"([1, 2, ], )", false},
      {R"({"a": 1)", false},
      {R"({"a" 1})", false},
      {R"({"a": "open)", false},
      {"{\"a\": 1} /* open", false},
      {R"({"a": 1} {"b": 2})", false},
      {R"({"a\"b": "c\\"})", true},
      {"", false},
  };
  for (const auto& [text, want] : cases) EXPECT_EQ(walksWhole(text), want) << text;
}

TEST(JsonWalk, StringsAsWritten) {
  JsonWalk w(R"({"T": "Maps\\Town \"new\" \u00e9\ud83c\udf3f", "N": 5, "B": false, "E": [], "F": [0]})");
  std::map<std::string, std::string> got;
  ASSERT_TRUE(w.members([&](const std::string& name) {
    if (name == "T") got[name] = w.string().value_or("-");
    else if (name == "N") got[name] = w.string().value_or("not a string");
    else if (name == "B") got[name] = w.boolean() == false ? "false" : "?";
    else got[name] = w.empty() ? "empty" : "full";
  }));
  EXPECT_TRUE(w.finished());
  const std::map<std::string, std::string> want = {
      {"T", "Maps\\Town \"new\" \xC3\xA9\xF0\x9F\x8C\xBF"}, {"N", "not a string"}, {"B", "false"}, {"E", "empty"}, {"F", "full"}};
  EXPECT_EQ(got, want);
}

// A file of nothing but brackets recursed once per bracket: deep enough, it
// ran the stack out.
TEST(JsonWalk, DeepNestingIsRefusedNotRecursedInto) {
  const std::string deep = std::string(200000, '[') + std::string(200000, ']');
  EXPECT_FALSE(walksWhole(deep));
  const std::string fine = std::string(kJsonWalkDepth, '[') + std::string(kJsonWalkDepth, ']');
  EXPECT_TRUE(walksWhole(fine));
}

}  // namespace
