// Reading files on the system's own file system.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/platform.h"
#include "test_tree.h"

namespace {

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

}  // namespace
