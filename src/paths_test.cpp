#include "paths.h"

#include <gtest/gtest.h>

namespace {

struct Case {
  const char* in;
  const char* want;
};

TEST(WinPath, VolumeAndAbsolute) {
  EXPECT_EQ(winpath::volume("C:\\Games\\Mods"), "C:");
  EXPECT_EQ(winpath::volume("1:x"), "1:");
  EXPECT_EQ(winpath::volume("//host/share/x"), "\\\\host\\share");
  EXPECT_EQ(winpath::volume("\\\\.\\C:\\x"), "\\\\.\\C:");
  EXPECT_EQ(winpath::volume("\\\\?\\UNC\\host\\share\\x"), "\\\\?\\UNC\\host\\share");
  EXPECT_EQ(winpath::volume("\\Games"), "");
  for (const char* p : {"C:\\Games\\Mods", "c:/x", "\\\\host\\share\\x", "\\\\?\\C:\\x"})
    EXPECT_TRUE(winpath::absolute(p)) << p;
  for (const char* p : {"C:Mods", "C:", "\\Games\\Mods", "Mods", "", "/x"})
    EXPECT_FALSE(winpath::absolute(p)) << p;
}

TEST(WinPath, Clean) {
  const Case cases[] = {
      {"C:/Games//Stardew/./Mods/", "C:\\Games\\Stardew\\Mods"},
      {"C:\\a\\..\\..\\b", "C:\\b"},
      {"C:\\", "C:\\"},
      {"C:\\..", "C:\\"},
      {"C:", "C:."},
      {"a\\..", "."},
      {"..\\a\\..\\..", "..\\.."},
      {"", "."},
      {"//host/share/", "\\\\host\\share\\"},
      {"\\\\host\\share", "\\\\host\\share"},
      {"c:x\\..\\y", "c:y"},
  };
  for (const Case& c : cases) EXPECT_EQ(winpath::clean(c.in), c.want) << c.in;
}

TEST(WinPath, JoinBaseParent) {
  EXPECT_EQ(winpath::join({"C:/", "Program Files (x86)/Steam", "steamapps/common/Stardew Valley/Mods"}),
            "C:\\Program Files (x86)\\Steam\\steamapps\\common\\Stardew Valley\\Mods");
  EXPECT_EQ(winpath::join({"C:", "f"}), "C:f");
  EXPECT_EQ(winpath::join({"C:", "\\f"}), "C:\\f");
  EXPECT_EQ(winpath::join({"\\", "\\host", "share"}), "\\host\\share");
  EXPECT_EQ(winpath::join({"", "a", "", "b"}), "a\\b");
  EXPECT_EQ(winpath::join({"", ""}), "");

  const Case bases[] = {{"C:\\Games\\Mods\\", "Mods"}, {"", "."},   {"C:\\", "\\"}, {"C:", "\\"},
                        {"\\\\\\", "\\"},             {"C:x", "x"}, {"a/b", "b"}};
  for (const Case& c : bases) EXPECT_EQ(winpath::base(c.in), c.want) << c.in;

  const Case parents[] = {{"C:\\Games\\Mods", "C:\\Games"},
                          {"C:\\Mods", "C:\\"},
                          {"C:/Games/Mods/", "C:\\Games\\Mods"},
                          {"\\\\host\\share\\Mods", "\\\\host\\share\\"},
                          {"Mods", "."}};
  for (const Case& c : parents) EXPECT_EQ(winpath::parent(c.in), c.want) << c.in;
}

// Only a bare drive goes without a separator: a folder whose name ends in a
// colon was glued to the next element.
TEST(WinPath, JoinSeparatesANameEndingInAColon) {
  EXPECT_EQ(winpath::join({"C:\\Mods\\ab:", "manifest.json"}), "C:\\Mods\\ab:\\manifest.json");
  EXPECT_EQ(winpath::join({"ab:", "c"}), "ab:\\c");
}

TEST(PosixPath, Rules) {
  EXPECT_TRUE(posixpath::absolute("/a"));
  EXPECT_FALSE(posixpath::absolute("C:\\a"));
  const Case cleans[] = {{"/a//b/./c/", "/a/b/c"}, {"/..", "/"}, {"", "."},
                         {"a/../..", ".."},          {"a\\b/", "a\\b"}};
  for (const Case& c : cleans) EXPECT_EQ(posixpath::clean(c.in), c.want) << c.in;
  EXPECT_EQ(posixpath::join({"/games/", "Stardew Valley", "", "Mods"}), "/games/Stardew Valley/Mods");
  EXPECT_EQ(posixpath::join({"", ""}), "");
  const Case bases[] = {{"/a/Mods/", "Mods"}, {"", "."}, {"///", "/"}, {"a\\b", "a\\b"}};
  for (const Case& c : bases) EXPECT_EQ(posixpath::base(c.in), c.want) << c.in;
  const Case parents[] = {{"/a/Mods", "/a"}, {"/Mods", "/"}, {"Mods", "."}, {"/a/b/", "/a/b"}};
  for (const Case& c : parents) EXPECT_EQ(posixpath::parent(c.in), c.want) << c.in;
}

TEST(Paths, Relative) {
  EXPECT_EQ(posixpath::relative("/m/Mods", "/m/Mods"), ".");
  EXPECT_EQ(posixpath::relative("/m/Mods", "/m/Mods/Pack/Sub"), "Pack/Sub");
  EXPECT_EQ(posixpath::relative("/m/Mods", "/m/ModsX/a"), "");
  EXPECT_EQ(posixpath::relative("/", "/a"), "a");
  EXPECT_EQ(winpath::relative("C:\\m\\Mods", "C:\\m\\Mods\\Pack\\Sub"), "Pack\\Sub");
  EXPECT_EQ(winpath::relative("C:\\", "C:\\a"), "a");
}

TEST(Paths, EqualFold) {
  EXPECT_TRUE(equalFold("Mods", "mODS"));
  EXPECT_TRUE(equalFold("Mod\xC5\xBF", "MODS"));        // long s folds to s
  EXPECT_TRUE(equalFold("\xC3\x84rger", "\xC3\xA4RGER"));  // Ä, ä
  EXPECT_TRUE(equalFold("\xE2\x84\xAA", "k"));            // Kelvin sign
  EXPECT_FALSE(equalFold("Mods", "Mod"));
  EXPECT_FALSE(equalFold("Mods", "Modz"));
  EXPECT_FALSE(equalFold("\xC3", "\xC4"));  // stray bytes stay distinct
  EXPECT_TRUE(equalFold("\xFF", "\xFF"));
  EXPECT_EQ(lowerAscii("SMAPI-latest.TXT"), "smapi-latest.txt");
}

}  // namespace
