#include "inspect.h"

#include <gtest/gtest.h>

#include <cstring>

#include "encode.h"
#include "test_zip.h"

namespace {

using testzip::Member;

nlohmann::json inspectBytes(const std::string& bytes, zip::Budget budget = manifestBudget(nullptr)) {
  return inspect(
      [&bytes](std::uint64_t at, void* out, std::size_t n) -> long long {
        if (at >= bytes.size()) return 0;
        std::size_t k = std::min(n, bytes.size() - static_cast<std::size_t>(at));
        std::memcpy(out, bytes.data() + at, k);
        return static_cast<long long>(k);
      },
      bytes.size(), std::move(budget));
}

TEST(Inspect, TakesManifestsByBaseNameIgnoringCase) {
  std::vector<Member> ms{
      {"ModA/manifest.json", "A", 8},
      {"ModB/Manifest.JSON", "B", 0},
      {"ModC/manifest.json.bak", "C", 8},
      {"manifest.json", "top", 8},
      {"Win\\Style\\MANIFEST.json", "W", 8},
      {"ModD/manifest.json/", "", 0},  // a folder entry
      {"ModE/manifest.json", "damaged", 0},
      {"ModF/notmanifest.json", "F", 8},
      {"ModG/manifest.json", "G", 8},
  };
  std::string bytes = testzip::build(ms);
  bytes[ms[6].dataOffset] ^= 1;
  nlohmann::json want = {{"ModA/manifest.json", "A"}, {"ModB/Manifest.JSON", "B"}, {"manifest.json", "top"},
                         {"Win\\Style\\MANIFEST.json", "W"}, {"ModD/manifest.json/", ""}, {"ModG/manifest.json", "G"}};
  EXPECT_EQ(inspectBytes(bytes), want);
}

// All-in-one packs hold hundreds of mods: a hundred names used to be the
// end of the list, the rest left out in silence.
TEST(Inspect, ListsEveryManifestUpToTheBoundAndRefusesPastIt) {
  std::vector<Member> many;
  for (int i = 0; i < 5000; ++i) many.push_back({"M" + std::to_string(i) + "/manifest.json", std::to_string(i), 8});
  nlohmann::json got = inspectBytes(testzip::build(many));
  ASSERT_EQ(got.size(), 5000u);
  EXPECT_EQ(got["M4999/manifest.json"], "4999");
  // Past the bound every entry of that name counts, repeated or unreadable,
  // and the archive is refused before one is read.
  std::vector<Member> repeated(kMaxManifests + 1, {"manifest.json", "{}", 8});
  repeated.back().method = 12;
  EXPECT_EQ(inspectBytes(testzip::build(repeated)), errorAnswer(kTooManyMods));
  // The bytes read are bounded too.
  zip::Budget small = manifestBudget(nullptr);
  small.bytes = 10;
  EXPECT_EQ(inspectBytes(testzip::build(many), std::move(small)), errorAnswer(kManifestsTooLarge));
}

TEST(Inspect, LaterSameNameReplacesUnlessItIsDamaged) {
  std::vector<Member> ms{{"a/manifest.json", "first", 8}, {"a/manifest.json", "second", 8},
                         {"b/manifest.json", "kept", 0}, {"b/manifest.json", "broken", 0}};
  std::string bytes = testzip::build(ms);
  bytes[ms[3].dataOffset] ^= 1;
  EXPECT_EQ(inspectBytes(bytes), (nlohmann::json{{"a/manifest.json", "second"}, {"b/manifest.json", "kept"}}));
}

TEST(Inspect, GivesTheFirst256KiBOfALongManifest) {
  std::string big(kManifestReadLimit + 5000, 'x');
  for (std::size_t i = 0; i < big.size(); i += 97) big[i] = static_cast<char>('a' + i % 26);
  nlohmann::json got = inspectBytes(testzip::build({{"Big/manifest.json", big, 8}}, {true, "", ""}));
  EXPECT_EQ(got["Big/manifest.json"], big.substr(0, kManifestReadLimit));
}

TEST(Inspect, NotAnArchiveIsEmptyAndRarOr7zOrADownloadCutShortSaySo) {
  EXPECT_EQ(inspectBytes("{\"Name\": \"manifest.json\"}"), nlohmann::json::object());
  EXPECT_EQ(inspectBytes(testzip::build({})), nlohmann::json::object());
  // A download that never finished: anywhere before the end record.
  const std::string whole = testzip::build({{"A/manifest.json", "{}", 8}, {"A/a.png", std::string(5000, 'p'), 0}});
  for (std::size_t cut : {std::size_t{40}, whole.size() / 2, whole.size() - 1})
    EXPECT_EQ(inspectBytes(whole.substr(0, cut)), errorAnswer("压缩包不完整，可能没有下载完，请重新下载")) << cut;
  EXPECT_EQ(inspectBytes(std::string("Rar!\x1a\x07\x00rest", 11)),
            (nlohmann::json{{"error", "这是 RAR 压缩包，请先用解压软件解压，再把模组文件夹拖进来"}}));
  EXPECT_EQ(inspectBytes(std::string("7z\xbc\xaf\x27\x1c\x00\x04", 8)),
            (nlohmann::json{{"error", "这是 7z 压缩包，请先用解压软件解压，再把模组文件夹拖进来"}}));
}

TEST(Inspect, KeysAreNamesAsTheWriterMeantThem) {
  Member unread{"Bad/\xC4\xA3\xD7\xE9/manifest.json", "B", 0};
  unread.flags = 0x800;
  nlohmann::json got = inspectBytes(testzip::build({{"\xC4\xA3\xD7\xE9/manifest.json", "G", 0}, unread}));
  EXPECT_EQ(got, (nlohmann::json{{"模组/manifest.json", "G"}}));
}

TEST(Inspect, StopsWhenTheClientHasGone) {
  std::string bytes = testzip::build({{"A/manifest.json", "A", 8}, {"B/manifest.json", "B", 0}});
  for (bool gone : {false, true}) {
    zip::Budget budget = manifestBudget([gone] { return gone; });
    nlohmann::json want = gone ? nlohmann::json::object() : nlohmann::json{{"A/manifest.json", "A"}, {"B/manifest.json", "B"}};
    EXPECT_EQ(inspectBytes(bytes, std::move(budget)), want) << gone;
  }
}

}  // namespace
