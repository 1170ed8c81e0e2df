#include "win_args.h"

#include <gtest/gtest.h>

namespace {

TEST(WinArgs, QuotedAsTheRuntimeParsesThem) {
  struct {
    const char* in;
    const char* want;
  } cases[] = {
      {"/FO", "/FO"},
      {"url.dll,FileProtocolHandler", "url.dll,FileProtocolHandler"},
      {"", "\"\""},
      {"a b", "\"a b\""},
      {"tab\there", "\"tab\there\""},
      {"a\"b", "\"a\\\"b\""},
      {"C:\\dir\\", "C:\\dir\\"},
      {"C:\\my dir\\", "\"C:\\my dir\\\\\""},
      {"a\\\"b", "\"a\\\\\\\"b\""},
      {"a\\\\b c", "\"a\\\\b c\""},
  };
  for (const auto& c : cases) EXPECT_EQ(winargs::quote(c.in), c.want) << c.in;
}

TEST(WinArgs, CommandLine) {
  EXPECT_EQ(winargs::commandLine("C:\\Windows\\System32\\tasklist.exe", {"/FO", "CSV", "/NH"}),
            "\"C:\\Windows\\System32\\tasklist.exe\" /FO CSV /NH");
  EXPECT_EQ(winargs::commandLine("System32\\rundll32.exe", {"url.dll,FileProtocolHandler", "http://127.0.0.1:1/K"}),
            "\"System32\\rundll32.exe\" url.dll,FileProtocolHandler http://127.0.0.1:1/K");
}

}  // namespace
