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

// Bodies of millions of brackets kept a parser busy for seconds (tens under
// Wine, four at once); none of the page's documents nests anywhere near 512.
TEST(IsJson, RefusesNestingDeeperThan512) {
  auto nested = [](std::size_t n, const std::string& open, const std::string& close) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s += open;
    s += "1";
    for (std::size_t i = 0; i < n; ++i) s += close;
    return s;
  };
  struct Case {
    const char* what;
    std::string text;
    bool deep;
  };
  const Case cases[] = {
      {"512 arrays", nested(512, "[", "]"), false},
      {"513 arrays", nested(513, "[", "]"), true},
      {"513 objects", nested(513, "{\"a\":", "}"), true},
      {"four million arrays", nested(4'000'000, "[", "]"), true},
      {"brackets inside strings", "[\"" + std::string(2000, '[') + "\\\"{{\"]", false},
      {"512 deep twice over", "[" + nested(511, "[", "]") + "," + nested(511, "{\"\":", "}") + "]", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(nestedTooDeep(c.text), c.deep) << c.what;
    EXPECT_EQ(isJson(c.text), !c.deep) << c.what;
  }
  std::string unclosed(513, '[');
  EXPECT_TRUE(nestedTooDeep(unclosed));
  EXPECT_FALSE(isJson(unclosed));
}
