// The folder walk on real folder trees.
#include "walk.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <vector>

#include "test_tree.h"

namespace {

namespace fs = std::filesystem;

class Walk : public testtree::Tree {
 protected:
  // Every visit as "path-below-root kind [!]", '!' marking a failure.
  std::vector<std::string> visits(const std::string& start, const std::function<Visit(const std::string&)>& answer = nullptr) const {
    std::vector<std::string> seen;
    walk(start, [&](const std::string& path, const std::string&, unsigned kind, const platform::Error* failure) {
      std::string rel = path.size() > root.size() ? path.substr(root.size() + 1) : ".";
      seen.push_back(rel + " " + std::to_string(kind) + (failure ? " !" : ""));
      return answer ? answer(rel) : Visit::Continue;
    });
    return seen;
  }
};

TEST_F(Walk, ByteOrderSubtreesFirstLinksNotEntered) {
  file("m/b/z");
  file("m/B");
  file("m/a/\xC3\xA9");
  file("m/a/y");
  folder("elsewhere/inside");
  fs::create_directory_symlink(at("elsewhere"), at("m/c-link"));
  std::vector<std::string> want = {"m 1", "m/B 0", "m/a 1", "m/a/y 0", "m/a/\xC3\xA9 0",
                                   "m/b 1", "m/b/z 0", "m/c-link 2"};
  EXPECT_EQ(visits(at("m")), want);
}

TEST_F(Walk, SkipAndStop) {
  file("m/a/1");
  file("m/b/2");
  file("m/c/3");
  EXPECT_EQ(visits(at("m"), [](const std::string& rel) { return rel == "m/a" || rel == "m/b" ? Visit::Skip : Visit::Continue; }),
            std::vector<std::string>({"m 1", "m/a 1", "m/b 1", "m/c 1", "m/c/3 0"}));
  EXPECT_EQ(visits(at("m"), [](const std::string& rel) { return rel == "m/b/2" ? Visit::Stop : Visit::Continue; }),
            std::vector<std::string>({"m 1", "m/a 1", "m/a/1 0", "m/b 1", "m/b/2 0"}));
  EXPECT_EQ(visits(at("m"), [](const std::string&) { return Visit::Skip; }), std::vector<std::string>({"m 1"}));
}

TEST_F(Walk, MissingStartIsOneFailedVisit) {
  EXPECT_EQ(visits(at("none")), std::vector<std::string>({"none 0 !"}));
}

// Permissions bind only an ordinary user: the walk runs as nobody when the
// tests run as root.
TEST_F(Walk, UnlistableFolderVisitedAgainWithItsFailure) {
  file("m/a/x");
  file("m/shut/hidden");
  file("m/z");
  ::chmod(at("m/shut").c_str(), 0);
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  pid_t pid = ::fork();
  if (pid == 0) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) std::_Exit(3);
    std::string out;
    for (const std::string& v : visits(at("m"))) out += v + "\n";
    (void)!::write(fds[1], out.data(), out.size());
    std::_Exit(0);
  }
  ::close(fds[1]);
  std::string got;
  char buf[4096];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) got.append(buf, n);
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(got, "m 1\nm/a 1\nm/a/x 0\nm/shut 1\nm/shut 1 !\nm/z 0\n");
}

}  // namespace
