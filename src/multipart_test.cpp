#include "multipart.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <unistd.h>

#include "test_body.h"

namespace {

using Body = testbody::Body;

const char* kType = "multipart/form-data; boundary=XyZ";

std::string part(const std::string& disposition, const std::string& content) {
  return "--XyZ\r\nContent-Disposition: " + disposition + "\r\nContent-Type: application/zip\r\n\r\n" + content + "\r\n";
}

std::string contentOf(const multipart::FilePart& p) {
  std::string s(p.size, '\0');
  EXPECT_EQ(p.readAt(0, s.data(), s.size()), static_cast<long long>(s.size()));
  return s;
}

TEST(Multipart, BoundaryFromContentType) {
  const std::pair<const char*, const char*> cases[] = {
      {"multipart/form-data; boundary=XyZ", "XyZ"},
      {"Multipart/Form-Data;BOUNDARY=\"a b;c\"", "a b;c"},
      {"multipart/form-data; charset=utf-8; boundary=----WebKitFormBoundary7MA4YWxk", "----WebKitFormBoundary7MA4YWxk"},
      {"multipart/mixed; boundary=XyZ", ""},
      {"application/zip", ""},
      {"multipart/form-data", ""},
      {"multipart/form-data; boundary=", ""},
      {"", ""},
  };
  for (const auto& [type, want] : cases) EXPECT_EQ(multipart::boundaryOf(type), want) << type;
}

TEST(Multipart, TakesTheFirstFilePartNamedFileWhateverTheReadSizes) {
  // Content that holds near-misses of the delimiter.
  std::string tricky = "PK\x03\x04\r\n--XyZa\r\n--Xy\r\n-\r\r\n--XyZ_not\x00end";
  tricky.push_back('\0');
  std::string form = "preamble to ignore\r\n" +
                     part("form-data; name=\"file\"", "a text field, no filename") +
                     part("form-data; name=\"other\"; filename=\"o.zip\"", "other file") +
                     part("form-data; name=\"file\"; filename=\"\"", "empty filename") +
                     part("form-data; name=\"file\"; filename=\"mod.zip\"", tricky) +
                     part("form-data; name=\"file\"; filename=\"second.zip\"", "second") +
                     "--XyZ--\r\nepilogue to ignore";
  for (std::size_t step : {SIZE_MAX, std::size_t{1}, std::size_t{7}, std::size_t{64 * 1024}}) {
    Body body(form, step);
    auto p = multipart::readFilePart(kType, body, "file");
    ASSERT_TRUE(p) << step;
    EXPECT_EQ(contentOf(*p), tricky) << step;
    EXPECT_EQ(body.pos, form.size()) << "the whole body is read";
  }
  // Megabytes of near-misses: reads grow to their largest and the buffer is
  // compacted many times over.
  std::string large;
  while (large.size() < (3u << 20)) large += tricky;
  std::string bigForm = part("form-data; name=\"file\"; filename=\"big.zip\"", large) + "--XyZ--\r\n";
  for (std::size_t step : {SIZE_MAX, std::size_t{65537}}) {
    Body body(bigForm, step);
    auto p = multipart::readFilePart(kType, body, "file");
    ASSERT_TRUE(p) << step;
    EXPECT_TRUE(contentOf(*p) == large) << step;
  }
  // The very first bytes may be the delimiter, and a part may be empty.
  Body bare("--XyZ\r\nContent-Disposition: form-data; filename=e.zip; name=file\r\n\r\n\r\n--XyZ--");
  auto p = multipart::readFilePart(kType, bare, "file");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->size, 0u);
}

TEST(Multipart, KeepsTheFileNameAndSmallTextFieldsAndLeavesLargeOnesOut) {
  std::string form = part("form-data; name=\"path\"", "C:\\Games\\Mods") + part("form-data; name=\"path\"", "second") +
                     part("form-data; name=\"big\"", std::string(multipart::kFieldLimit + 1, 'x')) +
                     part("form-data; name=\"file\"; filename=\"Lantern 1.2.zip\"", "PK") + "--XyZ--\r\n";
  Body body(form, 65536);
  auto p = multipart::readFilePart(kType, body, "file");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->filename, "Lantern 1.2.zip");
  EXPECT_EQ(p->fields, (std::map<std::string, std::string>{{"path", "C:\\Games\\Mods"}}));
  EXPECT_EQ(contentOf(*p), "PK");
}

TEST(Multipart, UnreadableFormsGiveNothing) {
  std::string good = part("form-data; name=\"file\"; filename=\"a.zip\"", "data") + "--XyZ--\r\n";
  const std::pair<const char*, std::string> cases[] = {
      {"no closing delimiter", part("form-data; name=\"file\"; filename=\"a.zip\"", "data")},
      {"ends inside the part", "--XyZ\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a.zip\"\r\n\r\nda"},
      {"ends inside the headers", "--XyZ\r\nContent-Disposition: form-data; name=\"file\""},
      {"header line without a colon", "--XyZ\r\nContent-Disposition form-data; name=file; filename=a\r\n\r\nx\r\n--XyZ--"},
      {"header block too long", "--XyZ\r\nX-Pad: " + std::string(70000, 'p') + "\r\n" + good.substr(7)},
      {"garbage after the delimiter", "--XyZ junk\r\n" + good.substr(7)},
      {"no delimiter at all", "just text"},
      {"empty body", ""},
      {"no file part", part("form-data; name=\"file\"", "text") + "--XyZ--"},
  };
  for (const auto& [what, form] : cases) {
    Body body(form);
    EXPECT_FALSE(multipart::readFilePart(kType, body, "file")) << what;
  }
  Body notForm(good);
  EXPECT_FALSE(multipart::readFilePart("application/octet-stream", notForm, "file"));
  // A body that breaks off anywhere, the epilogue included, is unreadable.
  std::string withEpilogue = good + "epilogue";
  for (std::size_t at : {std::size_t{0}, std::size_t{10}, good.size() - 12, withEpilogue.size() - 1}) {
    Body broken(withEpilogue, 3, at);
    EXPECT_FALSE(multipart::readFilePart(kType, broken, "file")) << at;
  }
  Body whole(withEpilogue, 3);
  EXPECT_TRUE(multipart::readFilePart(kType, whole, "file"));
}

TEST(Multipart, SpoolsBeyondTheMemoryLimitAndLeavesNoFileBehind) {
  namespace fs = std::filesystem;
  fs::path tmp = fs::temp_directory_path() / ("burrow-spool-test-" + std::to_string(::getpid()));
  fs::create_directories(tmp);
  std::string oldTmp = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
  ::setenv("TMPDIR", tmp.c_str(), 1);
  std::string big(100000, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + i / 251);
  for (std::size_t n : {std::size_t{1000}, std::size_t{1001}, big.size()}) {
    std::string content = big.substr(0, n);
    Body body(part("form-data; name=\"file\"; filename=\"a.zip\"", content) + "--XyZ--\r\n", 777);
    auto p = multipart::readFilePart(kType, body, "file", 1000);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->spool != nullptr, n > 1000) << n;
    EXPECT_EQ(contentOf(*p), content) << n;
    char c = 0;
    EXPECT_EQ(p->readAt(n - 1, &c, 5), 1);
    EXPECT_EQ(c, content.back());
    EXPECT_TRUE(fs::is_empty(tmp)) << "spool file visible in the temporary folder";
  }
  // A body that breaks off after spooling began.
  Body broken(part("form-data; name=\"file\"; filename=\"a.zip\"", big), 4096, 50000);
  EXPECT_FALSE(multipart::readFilePart(kType, broken, "file", 1000));
  EXPECT_TRUE(fs::is_empty(tmp));
  if (oldTmp.empty()) ::unsetenv("TMPDIR"); else ::setenv("TMPDIR", oldTmp.c_str(), 1);
  fs::remove_all(tmp);
}

}  // namespace
