#include "manifest.h"

#include <gtest/gtest.h>

namespace {

TEST(Manifest, ReadsWhatThePageReads) {
  const std::pair<const char*, const char*> cases[] = {
      {R"({"UniqueID": "A.B", "Version": "1.2.0"})", "A.B 1.2.0"},
      {"\xEF\xBB\xBF\xEF\xBB\xBF{\"UniqueID\": \"A.B\"}", "A.B "},
      {"{\n // a comment\n \"UniqueID\": \"A.B\", /* and \"another\" */\n \"Version\": \"1\",\n}", "A.B 1"},
      {R"({"UniqueID": "a//b", "Version": "/*x*/", "Dependencies": [1, 2, ], })", "a//b /*x*/"},
      {R"({"UniqueID": "", "UniqueId": "Old.Style"})", "Old.Style "},
      {R"({"UniqueID": "A", "Version": {"MajorVersion": 1, "MinorVersion": 4, "PatchVersion": 2}})", "A 1.4.2"},
  };
  for (const auto& [text, want] : cases) {
    std::optional<ManifestInfo> m = readManifest(text);
    ASSERT_TRUE(m) << text;
    EXPECT_EQ(m->id + " " + m->version, want) << text;
  }
}

TEST(Manifest, NamesWhatTheModNeedsToLoad) {
  std::optional<ManifestInfo> code = readManifest(R"({"UniqueID": "A", "EntryDll": "A.dll"})");
  std::optional<ManifestInfo> pack =
      readManifest(R"({"UniqueID": "B", "ContentPackFor": {"UniqueID": "Pathoschild.ContentPatcher"}})");
  std::optional<ManifestInfo> odd = readManifest(R"({"UniqueID": "C", "EntryDll": 3, "ContentPackFor": "CP"})");
  ASSERT_TRUE(code && pack && odd);
  EXPECT_EQ(code->entryDll + "|" + code->contentPackFor, "A.dll|");
  EXPECT_EQ(pack->entryDll + "|" + pack->contentPackFor, "|Pathoschild.ContentPatcher");
  EXPECT_EQ(odd->entryDll + "|" + odd->contentPackFor, "|");
}

TEST(Manifest, RefusesWithoutATextId) {
  for (const char* text : {"", "[]", "{", R"({"UniqueID": "  "})", R"({"UniqueID": 7})", R"({"Name": "x"})",
                           "{\"UniqueID\": \"A\" /* never closed }"}) {
    EXPECT_FALSE(readManifest(text)) << text;
  }
}

TEST(Manifest, IdsMatchTrimmedAndFolded) {
  EXPECT_EQ(idKey("  Lantern.PATH\t"), idKey("lantern.path"));
  EXPECT_EQ(idKey("ÄÖ.Mod"), idKey("äö.mod"));
  EXPECT_NE(idKey("a.b"), idKey("a.c"));
}

}  // namespace
