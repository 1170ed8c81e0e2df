#include "zip_reader.h"

#include <gtest/gtest.h>

#include <cstring>

#include "test_zip.h"

namespace {

using testzip::Member;

// A source over bytes in memory that hands out at most `step` bytes per
// call, as a file or socket may.
zip::ReadAt over(const std::string& bytes, std::size_t step = SIZE_MAX) {
  return [&bytes, step](std::uint64_t at, void* out, std::size_t n) -> long long {
    if (at >= bytes.size()) return 0;
    std::size_t k = std::min({n, step, bytes.size() - static_cast<std::size_t>(at)});
    std::memcpy(out, bytes.data() + at, k);
    return static_cast<long long>(k);
  };
}

struct Read {
  bool opened = false;
  std::vector<std::string> names;
  std::vector<std::optional<std::string>> texts;
};

zip::Budget unbounded() { return {UINT64_MAX, UINT64_MAX, {}}; }

Read readAll(const std::string& bytes, std::size_t limit = 1 << 20, std::size_t step = SIZE_MAX,
             zip::Budget budget = unbounded()) {
  Read r;
  zip::ReadAt src = over(bytes, step);
  auto dir = zip::openArchive(src, bytes.size());
  if (!dir) return r;
  r.opened = true;
  zip::forEachEntry(src, *dir, [&](const zip::Entry& e) {
    r.names.push_back(e.name);
    r.texts.push_back(zip::readEntry(src, bytes.size(), e, limit, budget));
    return true;
  });
  return r;
}

std::string pattern(std::size_t n) {
  std::string s(n, '\0');
  std::uint32_t x = 12345;
  for (char& c : s) {
    x = x * 1103515245 + 12345;
    c = static_cast<char>('a' + (x >> 16) % 26);
  }
  return s;
}

TEST(ZipReader, ReadsEntriesInDirectoryOrderInEveryLayout) {
  struct Case {
    const char* what;
    testzip::Options opt;
    std::size_t step;
  };
  const Case cases[] = {
      {"plain", {}, SIZE_MAX},
      {"zip64 records and extra fields", {true, "", ""}, SIZE_MAX},
      {"archive comment", {false, "made by hand", ""}, SIZE_MAX},
      {"bytes before the archive", {false, "", std::string(1000, 'x')}, SIZE_MAX},
      {"source giving 7 bytes a call", {true, "c", ""}, 7},
  };
  for (const Case& c : cases) {
    std::string big = pattern(300000);
    std::string bytes = testzip::build(
        {{"b/second.txt", "deflated text", 8}, {"a/first.txt", "stored text", 0}, {"empty", "", 8}, {"big", big, 8}},
        c.opt);
    Read r = readAll(bytes, 1 << 20, c.step);
    ASSERT_TRUE(r.opened) << c.what;
    EXPECT_EQ(r.names, (std::vector<std::string>{"b/second.txt", "a/first.txt", "empty", "big"})) << c.what;
    EXPECT_EQ(r.texts[0], "deflated text") << c.what;
    EXPECT_EQ(r.texts[1], "stored text") << c.what;
    EXPECT_EQ(r.texts[2], "") << c.what;
    EXPECT_EQ(r.texts[3], big) << c.what;
  }
}

TEST(ZipReader, RefusesWhatIsNotAWholeArchive) {
  std::string good = testzip::build({{"a", "x", 0}, {"b", "y", 8}});
  std::string lyingCount = good;
  lyingCount[lyingCount.size() - 22 + 10] = 3;  // three records announced, two there
  std::string dirPastEnd = good;
  dirPastEnd[dirPastEnd.size() - 22 + 16] = '\x7f';
  std::string badRecord = good;
  badRecord[badRecord.rfind("PK\x01\x02", std::string::npos, 4) + 2] = 'X';
  std::string zip64NoRecord = testzip::build({{"a", "x", 0}}, {true, "", ""});
  zip64NoRecord[zip64NoRecord.find("PK\x06\x06", 0, 4) + 3] = 'Z';
  const std::pair<const char*, std::string> cases[] = {
      {"empty", ""},
      {"plain text", "{\"Name\": \"not a zip\"}\n"},
      {"last byte cut", good.substr(0, good.size() - 1)},
      {"end record only, half", good.substr(good.size() - 11)},
      {"count larger than the directory", lyingCount},
      {"directory beyond the end", dirPastEnd},
      {"second record's signature broken", badRecord},
      {"zip64 locator pointing at no record", zip64NoRecord},
  };
  for (const auto& [what, bytes] : cases) EXPECT_FALSE(readAll(bytes).opened) << what;
  EXPECT_TRUE(readAll(good).opened);
}

// A writer without ZIP64 counts 70,000 entries as 4,464; a reader that took
// the count installed part of the archive.
TEST(ZipReader, AShortCountIsTakenOnlyWhereA16BitCountWraps) {
  std::vector<Member> many;
  for (int i = 0; i < 65538; ++i) many.push_back({"f" + std::to_string(i), "", 0});
  std::vector<Member> three{{"a", "1", 0}, {"b", "2", 0}, {"c", "3", 0}};
  struct Case {
    const char* what;
    std::vector<Member>& members;
    testzip::Options opt;
    std::size_t want;  // records read; 0 when refused
  };
  const Case cases[] = {
      {"wrapped at 65,536", many, {}, 65538},
      {"saturated at 0xffff", many, {false, "", "", 0xffff}, 65538},
      {"a crafted count", three, {false, "", "", 1}, 0},
      {"a crafted count that wraps to none", three, {false, "", "", 0}, 0},
      {"a ZIP64 count can't wrap", three, {true, "", "", 2}, 0},
  };
  for (const Case& c : cases) {
    std::string bytes = testzip::build(c.members, c.opt);
    zip::ReadAt src = over(bytes);
    auto dir = zip::openArchive(src, bytes.size());
    EXPECT_EQ(dir ? dir->count : 0, c.want) << c.what;
    if (!dir) continue;
    std::size_t seen = 0;
    zip::forEachEntry(src, *dir, [&](const zip::Entry&) { return ++seen, true; });
    EXPECT_EQ(seen, c.want) << c.what;
  }
}

// 7-Zip, WinRAR and Windows' own zip write names in the system's code page;
// such archives were refused as a whole.
TEST(ZipReader, ReadsEachNameAsItsWriterMeantIt) {
  const std::string gbk = "\xC4\xA3\xD7\xE9/\xCB\xB5\xC3\xF7.txt";  // 模组/说明.txt in code page 936
  auto unicodePath = [](const std::string& stored, const std::string& name, std::uint32_t crcDelta = 0) {
    std::string x;
    testzip::put16(x, 0x7075);
    testzip::put16(x, static_cast<std::uint32_t>(5 + name.size()));
    x += '\x01';
    testzip::put32(x, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(stored.data()),
                                                       static_cast<uInt>(stored.size()))) + crcDelta);
    return x + name;
  };
  struct Case {
    const char* what;
    std::string stored;
    std::uint16_t flags;
    std::string extra;
    std::string want;  // "" when no step reads it
  };
  const Case cases[] = {
      {"UTF-8 flag", "模组/说明.txt", 0x800, "", "模组/说明.txt"},
      {"UTF-8 without the flag", "模组/说明.txt", 0, "", "模组/说明.txt"},
      {"GBK without the flag", gbk, 0, "", "模组/说明.txt"},
      {"Unicode Path field", gbk, 0, unicodePath(gbk, "Mod/Ünïcode.txt"), "Mod/Ünïcode.txt"},
      {"Unicode Path field for another name", gbk, 0, unicodePath(gbk, "Mod/other.txt", 1), "模组/说明.txt"},
      {"code page 437 where GBK can't read it", "Caf\x82/na\xA4" "a.txt", 0, "", "Café/naña.txt"},
      {"the flag over bytes that are not UTF-8", gbk, 0x800, "", ""},
  };
  for (const Case& c : cases) {
    Member m{c.stored, "x", 0};
    m.flags = c.flags;
    m.extra = c.extra;
    std::string bytes = testzip::build({m});
    zip::ReadAt src = over(bytes);
    auto dir = zip::openArchive(src, bytes.size());
    ASSERT_TRUE(dir) << c.what;
    zip::forEachEntry(src, *dir, [&](const zip::Entry& e) {
      EXPECT_EQ(e.nameRead, !c.want.empty()) << c.what;
      if (e.nameRead) EXPECT_EQ(e.name, c.want) << c.what;
      return true;
    });
  }
}

TEST(ZipReader, PassesOverEntriesThatCantBeRead) {
  std::string text = "{\"Name\": \"A\"}";
  struct Case {
    const char* what;
    Member m;
    void (*damage)(std::string& bytes, const Member& m);
  };
  auto none = [](std::string&, const Member&) {};
  const Case cases[] = {
      {"stored, one byte changed", {"m", text, 0}, [](std::string& b, const Member& m) { b[m.dataOffset + 2] ^= 1; }},
      {"deflated, stream garbage",
       {"m", pattern(5000), 8},
       [](std::string& b, const Member& m) {
         for (std::size_t i = 0; i < m.storedSize; ++i) b[m.dataOffset + i] = '\xff';
       }},
      {"deflated, one byte changed", {"m", pattern(5000), 8}, [](std::string& b, const Member& m) { b[m.dataOffset + m.storedSize / 2] ^= 0x10; }},
      {"local header signature broken", {"m", text, 8}, [](std::string& b, const Member& m) { b[m.dataOffset - 1 - 30] = 'Q'; }},
      {"method other than stored or deflated", {"m", text, 12}, none},
      {"encrypted", {"m", text, 0, 1}, none},
      {"recorded size one too large", {"m", text, 8, 0, 1}, none},
      {"recorded size one too small", {"m", text, 8, 0, -1}, none},
      {"stored, recorded size one too small", {"m", text, 0, 0, -1}, none},
  };
  for (const Case& c : cases) {
    std::vector<Member> ms{{"before", "ok1", 8}, c.m, {"after", "ok2", 0}};
    std::string bytes = testzip::build(ms);
    c.damage(bytes, ms[1]);
    Read r = readAll(bytes);
    ASSERT_TRUE(r.opened) << c.what;
    EXPECT_EQ(r.texts[0], "ok1") << c.what;
    EXPECT_FALSE(r.texts[1].has_value()) << c.what;
    EXPECT_EQ(r.texts[2], "ok2") << c.what;
  }
}

TEST(ZipReader, CutsAtTheLimitAndChecksOnlyWholeEntries) {
  const std::size_t limit = 1000;
  std::string longer = pattern(limit + 1), exact = pattern(limit);
  for (int method : {0, 8}) {
    std::vector<Member> ms{{"longer", longer, method}, {"exact", exact, method}};
    std::string bytes = testzip::build(ms);
    Read r = readAll(bytes, limit);
    EXPECT_EQ(r.texts[0], longer.substr(0, limit)) << method;
    EXPECT_EQ(r.texts[1], exact) << method;
  }
  // A bad check value past the cut goes unnoticed; at the end it fails.
  std::vector<Member> ms{{"longer", longer, 0}, {"exact", exact, 0}};
  std::string bytes = testzip::build(ms);
  bytes[ms[0].dataOffset + limit] ^= 1;
  bytes[ms[1].dataOffset + limit - 1] ^= 1;
  Read r = readAll(bytes, limit);
  EXPECT_EQ(r.texts[0], longer.substr(0, limit));
  EXPECT_FALSE(r.texts[1].has_value());
}

// An archive's directory may ask for the same large entry again and again;
// one budget bounds what all the reads of the archive cost together.
TEST(ZipReader, ABudgetBoundsTheWorkOfAWholeArchive) {
  using Texts = std::vector<std::optional<std::string>>;
  // Empty stored blocks produce nothing: a stream can make the reader chew
  // through its whole length for a few bytes of output.
  auto padded = [](const char* name, std::size_t blocks) {
    Member m{name, "text", 8};
    for (std::size_t i = 0; i < blocks; ++i) m.stored += std::string("\x00\x00\x00\xff\xff", 5);
    m.stored += testzip::deflateRaw(m.data);
    return m;
  };
  bool stopNow = true;
  struct Case {
    const char* what;
    std::vector<Member> ms;
    zip::Budget budget;
    Texts want;
  };
  const Case cases[] = {
      {"entries that fail use up the count too",
       {{"a", "x", 12}, {"b", "y", 8}, {"c", "z", 0}},
       {2, UINT64_MAX, {}},
       {std::nullopt, "y", std::nullopt}},
      {"an entry larger than the bytes left",
       {{"a", "123456", 8}, {"b", "abcdef", 0}, {"c", "", 0}},
       {UINT64_MAX, 10, {}},
       {"123456", std::nullopt, ""}},
      {"a stop asked for", {{"a", "x", 0}}, {UINT64_MAX, UINT64_MAX, [&] { return stopNow; }}, {std::nullopt}},
      {"a stream padded far beyond its text",
       {padded("few", 10), padded("many", 100000)},
       unbounded(),
       {"text", std::nullopt}},
  };
  for (const Case& c : cases) {
    std::vector<Member> ms = c.ms;
    Read r = readAll(testzip::build(ms), 1 << 20, SIZE_MAX, c.budget);
    EXPECT_EQ(r.texts, c.want) << c.what;
  }
}

// Reads ahead serve the next reads from one read of the source, and give
// the same bytes as the source, at its end and past it too.
TEST(ZipReader, ReadingAheadGivesTheSourcesBytesFromFewerReads) {
  std::string bytes;
  for (int i = 0; i < 5000; ++i) bytes += static_cast<char>(i * 31 % 251);
  int reads = 0;
  zip::ReadAt src = [&](std::uint64_t at, void* out, std::size_t n) -> long long {
    ++reads;
    if (at >= bytes.size()) return 0;
    const std::size_t k = std::min<std::size_t>(n, bytes.size() - at);
    std::memcpy(out, bytes.data() + at, k);
    return static_cast<long long>(k);
  };
  zip::ReadAt ahead = zip::readAhead(src, bytes.size(), 1000);
  const std::pair<std::uint64_t, std::size_t> asks[] = {{0, 30}, {30, 200}, {500, 400}, {100, 10}, {990, 20},
                                                        {4990, 30}, {5000, 4}, {10, 1000}};
  for (const auto& [at, n] : asks) {
    std::string got(n, '\0');
    long long k = ahead(at, got.data(), n);
    ASSERT_GE(k, 0) << at;
    EXPECT_EQ(got.substr(0, static_cast<std::size_t>(k)), bytes.substr(std::min<std::size_t>(at, bytes.size()), n)) << at;
  }
  // 0-999 read once for the first four; then 990-1989, 4990-4999, the window's length directly.
  EXPECT_EQ(reads, 4);
}

}  // namespace
