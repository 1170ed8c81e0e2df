#include "kept_archives.h"

#include <gtest/gtest.h>

#include "sha256.h"

namespace {

multipart::FilePart upload(char fill, std::size_t n) {
  multipart::FilePart p;
  p.memory.assign(n, fill);
  p.size = n;
  p.filename = "a.zip";
  return p;
}

std::string digestOf(char fill, std::size_t n) {
  Sha256 h;
  const std::string bytes(n, fill);
  h.add(bytes.data(), n);
  return h.hex();
}

}  // namespace

// Kept by their digest and readable from there; past the limit the oldest
// goes first; the same bytes again are the one kept already.
TEST(KeptArchives, ByDigestTheOldestGoingFirst) {
  const std::uint64_t limit = 2500;
  std::vector<std::string> digests;
  for (char c : {'a', 'b', 'c'}) {
    multipart::FilePart p = upload(c, 1000);
    std::optional<KeptArchive> k = keepArchive(p, limit);
    ASSERT_TRUE(k);
    EXPECT_EQ(k->digest, digestOf(c, 1000));
    digests.push_back(k->digest);
  }
  EXPECT_FALSE(keptArchive(digests[0])) << "the oldest went when the third came";
  std::optional<KeptArchive> b = keptArchive(digests[1]);
  ASSERT_TRUE(b);
  char out[1000];
  EXPECT_EQ(b->readAt(0, out, sizeof out), 1000);
  EXPECT_EQ(std::string(out, 1000), std::string(1000, 'b'));
  multipart::FilePart again = upload('c', 1000);
  EXPECT_EQ(keepArchive(again, limit)->digest, digests[2]);
  EXPECT_TRUE(keptArchive(digests[1])) << "the same bytes again took no room";
  EXPECT_FALSE(keptArchive(std::string(64, '0')));
}
