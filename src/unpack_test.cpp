// Archive planning and unpacking over archives built here.
#include "unpack.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "test_zip.h"

namespace fs = std::filesystem;

namespace {

using testzip::Member;

const NameRules kWindows{true, true};
const NameRules kPosix{false, false};

struct Archive {
  std::string bytes;
  zip::ReadAt src() const {
    return [this](std::uint64_t at, void* out, std::size_t n) -> long long {
      if (at >= bytes.size()) return 0;
      std::size_t k = std::min(n, bytes.size() - static_cast<std::size_t>(at));
      std::memcpy(out, bytes.data() + at, k);
      return static_cast<long long>(k);
    };
  }
  ArchivePlan plan(const NameRules& rules = kWindows) const { return planArchive(src(), bytes.size(), rules); }
};

Archive archive(std::vector<Member> members) { return {testzip::build(members)}; }

Member mf(const std::string& name, const std::string& id = "A.B") {
  return {name, "{\"UniqueID\": \"" + id + "\", \"Version\": \"1.0\"}"};
}

std::string prefixOf(const ArchiveRoot& r) {
  std::string out;
  for (const std::string& p : r.prefix) out += (out.empty() ? "" : "/") + p;
  return out;
}

class Unpack : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/burrow-unpack-XXXXXX";
    root = mkdtemp(tmpl);
  }
  void TearDown() override { fs::remove_all(root); }
  std::string read(const std::string& rel) const {
    std::ifstream in(root + "/" + rel, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string root;
};

TEST(Plan, RootsAreTheTopmostManifestFolders) {
  Archive a = archive({mf("Pack/One/manifest.json", "One"), {"Pack/One/sub/manifest.json", "{}"},
                       mf("Pack/Two/Manifest.JSON", "Two"), {"Pack/readme.txt", "x"},
                       {"Pack/One/a.txt", "a"}, {"Pack/One/sub/b.txt", "b"}});
  ArchivePlan p = a.plan();
  ASSERT_EQ(p.refusal.text(), "");
  ASSERT_EQ(p.roots.size(), 2u);
  EXPECT_EQ(prefixOf(p.roots[0]), "Pack/One");
  EXPECT_EQ(p.roots[0].info.id, "One");
  EXPECT_EQ(p.roots[0].entries.size(), 4u);  // its manifest, the nested one and both files
  EXPECT_EQ(prefixOf(p.roots[1]), "Pack/Two");
  EXPECT_EQ(p.roots[1].entries.size(), 1u);
}

TEST(Plan, AManifestAtTheTopHoldsEverything) {
  ArchivePlan p = archive({mf("manifest.json"), mf("inner/manifest.json", "Inner"), {"a.txt", "a"}}).plan();
  ASSERT_EQ(p.refusal.text(), "");
  ASSERT_EQ(p.roots.size(), 1u);
  EXPECT_TRUE(p.roots[0].prefix.empty());
  EXPECT_EQ(p.roots[0].entries.size(), 3u);
}

TEST(Plan, RefusalsNameTheEntryAndWhy) {
  Member link{"M/link", "/etc/passwd", 0};
  link.madeBy = 0x0314;
  link.external = 0120777u << 16;
  Member bzip{"M/a.bin", "x", 12};
  Member locked{"M/secret.txt", "x", 0};
  locked.flags = 1;
  Member huge{"M/huge.bin", "x", 0}, huger{"M/huger.bin", "y", 0};
  huge.sizeDelta = huger.sizeDelta = 3LL << 30;  // two of 3 GiB declared
  const std::pair<std::vector<Member>, std::string> cases[] = {
      {{mf("M/manifest.json"), {"M/../x", "x"}}, "压缩包条目无法解压：M/../x（含有上级目录“..”）"},
      {{mf("M/manifest.json"), link}, "压缩包条目无法解压：M/link（是符号链接）"},
      {{mf("M/manifest.json"), bzip}, "压缩包条目无法解压：M/a.bin（压缩方式 BZIP2 不受支持）"},
      {{mf("M/manifest.json"), locked}, "压缩包条目无法解压：M/secret.txt（已加密）"},
      {{mf("M/manifest.json"), huge, huger}, "压缩包解压后超过 4 GiB"},
      {{mf("M/manifest.json"), {"M/a.txt", "1"}, {"M/a.txt", "2"}}, "压缩包条目无法解压：M/a.txt（重复的条目）"},
      {{mf("M/manifest.json"), {"M/A.txt", "1"}, {"m/a.TXT", "2"}},
       "压缩包条目无法解压：m/a.TXT（与条目 M/A.txt 只差字母大小写或重名）"},
      {{mf("M/manifest.json"), {"M/x", "file"}, {"M/x/y", "below a file"}},
       "压缩包条目无法解压：M/x/y（与条目 M/x 只差字母大小写或重名）"},
      {{{"M/manifest.json", "{\"Name\": \"no id\"}"}}, "压缩包里的清单无法读取：M/manifest.json"},
  };
  for (const auto& [members, want] : cases) EXPECT_EQ(archive(members).plan().refusal.text(), want) << want;
  EXPECT_EQ(Archive{"not a zip"}.plan().refusal.text(), "压缩包无法读取");
  const std::string whole = testzip::build({mf("M/manifest.json"), {"M/a.png", std::string(3000, 'p'), 0}});
  EXPECT_EQ(Archive{whole.substr(0, whole.size() - 10)}.plan().refusal.text(), "压缩包不完整，可能没有下载完，请重新下载");
  EXPECT_EQ(Archive{std::string("Rar!\x1a\x07\x01\x00rest", 12)}.plan().refusal.text(),
            "这是 RAR 压缩包，请先用解压软件解压，再把模组文件夹拖进来");
  EXPECT_EQ(Archive{std::string("7z\xbc\xaf\x27\x1c\x00\x04rest", 12)}.plan().refusal.text(),
            "这是 7z 压缩包，请先用解压软件解压，再把模组文件夹拖进来");
  Member unread{"M/\xC4\xA3\xD7\xE9.txt", "x", 0};
  unread.flags = 0x800;  // says UTF-8 over bytes that are not
  EXPECT_EQ(archive({mf("M/manifest.json"), unread}).plan().refusal.text(), "压缩包里有编码无法识别的文件名");
}

// The count of a writer without ZIP64 wraps at 65,536: 100,001 entries
// counted as 34,465 passed the cap.
TEST(Plan, TheEntryCapHoldsWhenTheCountWraps) {
  std::vector<Member> many{mf("M/manifest.json")};
  for (int i = 0; i < 100000; ++i) many.push_back({"M/" + std::to_string(i), "", 0});
  EXPECT_EQ(archive(many).plan().refusal.text(), "压缩包的条目超过 100000 个");
}

// Archives of more than 100 mods were refused as if the 101st manifest
// could not be read.
TEST(Plan, AllInOnePacksArePlannedWholeAndOnesPastTheBoundRefusedSo) {
  std::vector<Member> pack;
  for (int i = 0; i < 5000; ++i) {
    pack.push_back(mf("整合包/M" + std::to_string(i) + "/manifest.json", "M" + std::to_string(i)));
    pack.push_back({"整合包/M" + std::to_string(i) + "/content.json", "{}"});
  }
  ArchivePlan p = archive(pack).plan();
  ASSERT_EQ(p.refusal.text(), "");
  ASSERT_EQ(p.roots.size(), 5000u);
  EXPECT_EQ(p.roots[4999].info.id, "M4999");
  EXPECT_EQ(p.roots[4999].entries.size(), 2u);
  std::vector<Member> many;
  for (std::uint64_t i = 0; i <= kMaxManifests; ++i) many.push_back(mf("M" + std::to_string(i) + "/manifest.json"));
  EXPECT_EQ(archive(many).plan().refusal.text(), "压缩包里的模组超过 10000 个，请分批安装");
}

TEST(Plan, NamesInTheCodePageOfAChineseSystemAreRead) {
  // 模组/manifest.json and 模组/说明.txt in code page 936, no UTF-8 flag.
  ArchivePlan p = archive({mf("\xC4\xA3\xD7\xE9/manifest.json"), {"\xC4\xA3\xD7\xE9/\xCB\xB5\xC3\xF7.txt", "x"}}).plan();
  ASSERT_EQ(p.refusal.text(), "");
  ASSERT_EQ(p.roots.size(), 1u);
  EXPECT_EQ(prefixOf(p.roots[0]), "模组");
  EXPECT_EQ(p.roots[0].manifest.name, "模组/manifest.json");
  EXPECT_EQ(p.roots[0].entries[1].name, "模组/说明.txt");
}

TEST(Plan, FilesOutsideEveryRootAreLooseAndMacJunkIsNothing) {
  ArchivePlan p = archive({mf("Mod/manifest.json"), {"Mod/a.txt", "a"}, {"readme.txt", "r"}, {"Other/", ""},
                           {"Tr/Mod/i18n/de.json", "de"}, {"__MACOSX/Mod/._a.txt", "mac"}, {"Mod/.DS_Store", "mac"},
                           {"__MACOSX/../../x", "junk is never written, whatever its name"}})
                      .plan();
  ASSERT_EQ(p.refusal.text(), "");
  ASSERT_EQ(p.roots.size(), 1u);
  EXPECT_EQ(p.roots[0].entries.size(), 2u);
  std::vector<std::string> loose;
  for (const zip::Entry& e : p.loose) loose.push_back(e.name);
  EXPECT_EQ(loose, (std::vector<std::string>{"readme.txt", "Tr/Mod/i18n/de.json"}));
  EXPECT_TRUE(archive({{"readme.txt", "r"}}).plan().roots.empty());
}

TEST(Plan, LetterCaseCountsOnlyWhereTheSystemIgnoresIt) {
  Archive a = archive({mf("M/manifest.json"), {"M/A.txt", "1"}, {"M/a.txt", "2"}});
  EXPECT_NE(a.plan(kWindows).refusal.text(), "");
  EXPECT_EQ(a.plan(kPosix).refusal.text(), "");
}

TEST_F(Unpack, WritesTheRootsFilesBelowItsFolder) {
  Archive a = archive({mf("Mod/manifest.json"), {"Mod/assets/", ""}, {"Mod/assets/a.png", "png", 0},
                       {"Mod\\deep\\b.txt", std::string(300000, 'b')}, {"other.txt", "not in the root"}});
  ArchivePlan p = a.plan();
  ASSERT_EQ(p.refusal.text(), "");
  zip::Budget budget = unpackBudget(nullptr);
  ASSERT_EQ(unpackRoot(a.src(), a.bytes.size(), p.roots[0], root, budget).text(), "");
  EXPECT_EQ(read("assets/a.png"), "png");
  EXPECT_EQ(read("deep/b.txt"), std::string(300000, 'b'));
  EXPECT_TRUE(fs::exists(root + "/manifest.json"));
  EXPECT_FALSE(fs::exists(root + "/other.txt"));
}

TEST_F(Unpack, ABombStopsAtItsDeclaredSize) {
  Member bomb{"Mod/bomb.bin", std::string(8 << 20, '\0')};
  bomb.sizeDelta = -static_cast<std::int64_t>((8 << 20) - 1000);
  Archive a = archive({mf("Mod/manifest.json"), bomb});
  ArchivePlan p = a.plan();
  ASSERT_EQ(p.refusal.text(), "");
  zip::Budget budget = unpackBudget(nullptr);
  EXPECT_EQ(unpackRoot(a.src(), a.bytes.size(), p.roots[0], root, budget).text(),
            "压缩包条目无法解压：Mod/bomb.bin（解压出的数据与记录的大小不符）");
  EXPECT_LE(fs::file_size(root + "/bomb.bin"), 1000u);
}

// The dry run once passed what the install then refused: it reads every
// entry to its end as the install does, and gives the same words.
TEST_F(Unpack, ADamagedEntryFailsItsCheckInTheWritingAndInTheDryRunAlike) {
  std::string text;
  for (int i = 0; i < 20000; ++i) text += std::to_string(i * 7919 % 10007);
  Member cut{"Mod/b.txt", text};
  cut.stored = testzip::deflateRaw(text).substr(0, 100);  // a deflate stream that ends early
  struct Case {
    Member member;
    bool flip;
    const char* want;
  } cases[] = {
      {{"Mod/a.txt", "hello there", 0}, true, "压缩包条目无法解压：Mod/a.txt（CRC-32 校验不符）"},
      {cut, false, "压缩包条目无法解压：Mod/b.txt（数据已损坏）"},
  };
  for (Case& c : cases) {
    std::vector<Member> members{mf("Mod/manifest.json"), c.member};
    std::string bytes = testzip::build(members);
    if (c.flip) bytes[members[1].dataOffset] ^= 1;
    Archive a{bytes};
    ArchivePlan p = a.plan();
    ASSERT_EQ(p.refusal.text(), "") << c.want;
    zip::Budget dry = unpackBudget(nullptr), real = unpackBudget(nullptr);
    EXPECT_EQ(checkRoot(a.src(), a.bytes.size(), p.roots[0], dry).text(), c.want);
    EXPECT_EQ(checkEntry(a.src(), a.bytes.size(), p.roots[0].entries[1], dry).text(), c.want);
    const std::string folder = root + "/" + std::to_string(&c - cases);
    fs::create_directory(folder);
    EXPECT_EQ(unpackRoot(a.src(), a.bytes.size(), p.roots[0], folder, real).text(), c.want);
  }
}

}  // namespace

namespace {

TEST_F(Unpack, AGoneClientStopsTheWorkBeforeAnEntryIsWritten) {
  Archive a = archive({mf("Mod/manifest.json"), {"Mod/a.txt", "a"}});
  ArchivePlan p = a.plan();
  ASSERT_EQ(p.refusal.text(), "");
  zip::Budget gone = unpackBudget([] { return true; });
  EXPECT_EQ(unpackRoot(a.src(), a.bytes.size(), p.roots[0], root, gone).text(),
            "压缩包条目无法解压：Mod/manifest.json（连接已断开，未安装）");
  EXPECT_TRUE(fs::is_empty(root));
}

}  // namespace
