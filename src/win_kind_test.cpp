#include "win_kind.h"

#include <gtest/gtest.h>

#include "platform/platform.h"

namespace {
using namespace winkind;
using platform::kFolder;
using platform::kIrregular;
using platform::kLink;
using platform::kSocket;

TEST(WinKind, AttributesAndReparseTags) {
  constexpr unsigned long kFile = 0x20, kCloud = 0x9000601A, kLxSymlink = 0xA000001D;
  struct {
    unsigned long attrs, tag;
    unsigned want;
    const char* what;
  } cases[] = {
      {kFile, 0, 0, "plain file"},
      {kDirectory, 0, kFolder, "plain folder"},
      {kDirectory, kSymlink, kFolder, "tag without the reparse attribute is ignored"},
      {kReparse | kFile, kSymlink, kLink, "file link"},
      {kReparse | kDirectory, kSymlink, kLink, "folder link: no folder flag"},
      {kReparse | kDirectory, kMountPoint, kIrregular, "junction: irregular, no folder flag"},
      {kReparse | kFile, kDedup, 0, "deduplicated file is plain"},
      {kReparse | kFile, kAfUnix, kSocket, "Unix socket"},
      {kReparse | kDirectory, kLxSymlink, kIrregular, "other name surrogate loses the folder flag"},
      {kReparse | kDirectory, kCloud, kFolder | kIrregular, "other tag keeps the folder flag"},
      {kReparse | kFile, kCloud, kIrregular, "other tag on a file"},
  };
  for (const auto& c : cases) EXPECT_EQ(kindOf(c.attrs, c.tag), c.want) << c.what;
}

}  // namespace
