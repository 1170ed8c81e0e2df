// Renaming folders on the system's own file system.
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "test_tree.h"

namespace {

using Rename = testtree::Tree;
namespace fs = std::filesystem;

// rename() alone would put the folder in place of an empty one that
// appeared after the batch was checked.
TEST_F(Rename, NeverReplacesAnEmptyFolderThatAppearedAtTheTarget) {
  file("Mods/A/manifest.json");
  folder("Mods/.burrow-off-A");
  platform::Error err = platform::moveFolder(at("Mods/A"), at("Mods/.burrow-off-A"));
  EXPECT_TRUE(err);
  EXPECT_FALSE(err.message.empty());
  EXPECT_TRUE(fs::exists(at("Mods/A/manifest.json")));
  EXPECT_FALSE(platform::moveFolder(at("Mods/A"), at("Mods/B")));
  EXPECT_TRUE(fs::exists(at("Mods/B/manifest.json")));
}

}  // namespace
