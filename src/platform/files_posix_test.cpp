// Reading files, and the paths every platform function refuses, on the
// system's own file system.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/platform.h"
#include "test_tree.h"

namespace {

namespace fs = std::filesystem;

using ReadFile = testtree::Tree;

// A manifest.json that is a named pipe held the scan (and a switch, with its
// lock) until a writer came, which could be never.
TEST_F(ReadFile, APipeDoesNotWaitForAWriter) {
  folder("Mods/A");
  ASSERT_EQ(::mkfifo(at("Mods/A/manifest.json").c_str(), 0600), 0);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::alarm(5);
    platform::Contents c = platform::readFile(at("Mods/A/manifest.json"));
    std::_Exit(c.bytes.empty() ? 0 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the read waited";
}

using Boundary = testtree::Tree;

// A manifest.json that was a link to /dev/zero, or a device of that name,
// was read until memory ran out.
TEST_F(Boundary, DevicesAreNotReadAndNoFileBeyondTheLimit) {
  folder("Mods/A");
  fs::create_symlink("/dev/zero", at("Mods/A/manifest.json"));
  for (const std::string& p : {at("Mods/A/manifest.json"), std::string("/dev/zero"), at("Mods")}) {
    platform::Contents c = platform::readFile(p);
    EXPECT_TRUE(c.err) << p;
    EXPECT_TRUE(c.bytes.empty()) << p;
  }
  file("exact", std::string(4096, 'x'));
  file("over", std::string(4097, 'x'));
  platform::Contents exact = platform::readFile(at("exact"), 4096);
  EXPECT_FALSE(exact.err);
  EXPECT_EQ(exact.bytes.size(), 4096u);
  platform::Contents over = platform::readFile(at("over"), 4096);
  EXPECT_TRUE(over.err);
  EXPECT_EQ(over.bytes, std::string(4096, 'x'));
  EXPECT_EQ(platform::readFile(at("over"), 100).bytes.size(), 100u) << "a limit below the file's size";
}

// The system ends a path at a NUL: "A\0/x" would be A itself.
TEST_F(Boundary, APathHoldingANulNamesNothing) {
  file("Mods/A/manifest.json", "{}");
  const std::string nul = at("Mods/A") + std::string("\0/manifest.json", 15);
  EXPECT_TRUE(platform::ownStatus(nul).err);
  EXPECT_FALSE(platform::ownStatus(nul).err.notExist) << "not a free name either";
  EXPECT_TRUE(platform::targetStatus(nul).err);
  EXPECT_TRUE(platform::listFolder(nul).err);
  EXPECT_TRUE(platform::readFile(nul).err);
  EXPECT_TRUE(platform::moveFolder(at("Mods/A") + std::string("\0", 1), at("Mods/B")));
  EXPECT_TRUE(platform::moveFolder(at("Mods/A"), at("Mods/B") + std::string("\0", 1)));
  EXPECT_TRUE(platform::writeFile(at("Mods/A") + std::string("\0x", 2), "x", false));
  EXPECT_TRUE(platform::makeFolders(at("Mods/C") + std::string("\0", 1)));
  folder("Mods/E");
  EXPECT_TRUE(platform::removeFile(at("Mods/A/manifest.json") + std::string("\0.bak", 5)));
  EXPECT_TRUE(platform::removeFolder(at("Mods/E") + std::string("\0x", 2)));
  EXPECT_TRUE(platform::NewFile(at("Mods/N") + std::string("\0x", 2)).error());
  EXPECT_TRUE(platform::run(std::string("/bin/true\0x", 11), {}).err);
  EXPECT_TRUE(platform::run("/bin/true", {std::string("a\0", 2)}).err);
  EXPECT_TRUE(fs::exists(at("Mods/A/manifest.json")));
  EXPECT_FALSE(fs::exists(at("Mods/B")));
  EXPECT_FALSE(fs::exists(at("Mods/C")));
  EXPECT_FALSE(fs::exists(at("Mods/N")));
  EXPECT_TRUE(fs::exists(at("Mods/E")));
}

}  // namespace
