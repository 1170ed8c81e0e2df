#include "json_check.h"

#include <gtest/gtest.h>

#include <string>

TEST(IsJson, Accepts) {
  const std::string cases[] = {
      "{}", " {\"a\":1}\r\n\t", "[]", "[1,2.5e-3,-0,true,false,null]", "\"text\"", "0",
      "{\"a\":1,\"a\":2}",                    // repeated names
      std::string("\"\xFF\xFE bad utf8\""),  // invalid UTF-8 inside a string
      "{\"a\":{\"b\":[{\"c\":\"\\u00e9\\n\"}]}}", "-12.5E+7",
  };
  for (const auto& c : cases) EXPECT_TRUE(isJson(c)) << c;
}

TEST(IsJson, Refuses) {
  const std::string cases[] = {
      "", "  ", "{", "{\"a\":1,}", "[1,]", "{}{}", "1 2", "01", "1.", ".5", "-", "+1", "1e",
      "\"unterminated", "\"tab\there\"", "\"\\x\"", "\"\\u12G4\"", "tru", "nul", "{a:1}",
      "{\"a\" 1}", "[1 2]", "'s'", "\xEF\xBB\xBF{}", "{\"a\":1}x", "NaN", "[", "]",
      std::string("{}\0", 3),
  };
  for (const auto& c : cases) EXPECT_FALSE(isJson(c)) << c;
}

TEST(IsJson, DeepNestingNeedsNoStack) {
  std::string deep(4'000'000, '[');
  deep += std::string(4'000'000, ']');
  EXPECT_TRUE(isJson(deep));
  deep.pop_back();
  EXPECT_FALSE(isJson(deep));
}
