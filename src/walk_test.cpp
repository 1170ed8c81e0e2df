// The folder walk on real folder trees.
#include "walk.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <functional>
#include <vector>

#include "test_tree.h"

namespace {

namespace fs = std::filesystem;

class Walk : public testtree::Tree {
 public:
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

TEST_F(Walk, FoldersPastTheBoundAreVisitedWithAFailureAndAStopEndsIt) {
  file("m/a/b/c/x");
  file("m/z/y");
  std::vector<std::string> seen;
  auto record = [&](const std::string& path, const std::string&, unsigned kind, const platform::Error* failure) {
    seen.push_back(path.substr(root.size() + 1) + " " + std::to_string(kind) + (failure ? " !" : ""));
    return Visit::Continue;
  };
  walk(at("m"), record, nullptr, {2, {}});
  EXPECT_EQ(seen, std::vector<std::string>({"m 1", "m/a 1", "m/a/b 1", "m/a/b 1 !", "m/z 1", "m/z/y 0"}));
  for (int i = 0; i < 100; ++i) folder("many/" + std::to_string(100 + i));
  seen.clear();
  walk(at("many"), record, nullptr, {kMaxFolderDepth, [] { return true; }});
  EXPECT_FALSE(seen.empty());
  EXPECT_LT(seen.size(), 50u) << "asked between listings, not only at the end";
}

TEST_F(Walk, MissingStartIsOneFailedVisit) {
  EXPECT_EQ(visits(at("none")), std::vector<std::string>({"none 0 !"}));
}

// The walk's visits, one a line, made in a child process after `setUp`
// (which may change what the test process must keep: its user, its mounts);
// exit status 3 when setUp failed.
struct ChildWalk {
  std::string visits;
  int status = -1;
};

ChildWalk walkInChild(const Walk& tree, const std::string& start, const std::function<bool()>& setUp) {
  ChildWalk r;
  int fds[2];
  if (::pipe(fds) != 0) return r;
  pid_t pid = ::fork();
  if (pid == 0) {
    ::alarm(10);
    if (!setUp()) std::_Exit(3);
    std::string out;
    for (const std::string& v : tree.visits(start)) out += v + "\n";
    (void)!::write(fds[1], out.data(), out.size());
    std::_Exit(0);
  }
  ::close(fds[1]);
  char buf[4096];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) r.visits.append(buf, n);
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

// Permissions bind only an ordinary user: the walk runs as nobody when the
// tests run as root.
TEST_F(Walk, UnlistableFolderVisitedAgainWithItsFailure) {
  file("m/a/x");
  file("m/shut/hidden");
  file("m/z");
  ::chmod(at("m/shut").c_str(), 0);
  ChildWalk r = walkInChild(*this, at("m"), [] { return ::geteuid() != 0 || (::setgid(65534) == 0 && ::setuid(65534) == 0); });
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.visits, "m 1\nm/a 1\nm/a/x 0\nm/shut 1\nm/shut 1 !\nm/z 0\n");
}

// A folder mounted inside itself (or, under Wine, a Unix link to its own
// folder) made the walk go round until the paths grew too long.
TEST_F(Walk, NeverEntersAFolderItIsAlreadyIn) {
  file("m/a/x");
  folder("m/a/loop");
  ChildWalk r = walkInChild(*this, at("m"), [&] {
    return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           ::mount(at("m").c_str(), at("m/a/loop").c_str(), nullptr, MS_BIND, nullptr) == 0;
  });
  if (r.status == 3) GTEST_SKIP() << "needs root to mount a folder inside itself";
  ASSERT_EQ(r.status, 0) << "the walk went round";
  EXPECT_EQ(r.visits, "m 1\nm/a 1\nm/a/loop 1\nm/a/loop 1 !\nm/a/x 0\n");
}

// The Mods folder's entries walked on four threads: put together in the
// listing's order, the parts' visits are the one walk's, subtrees, links,
// loose files and all; a part's Stop ends every part.
TEST_F(Walk, InPartsOnThreadsVisitsAsOneWalk) {
  for (int i = 0; i < 300; ++i) {
    const std::string mod = "m/mod" + std::to_string(1000 + i);
    file(mod + "/manifest.json");
    if (i % 3 == 0) file(mod + "/assets/deep/x.png");
    if (i % 7 == 0) fs::create_directory_symlink(at("m/mod1000"), at(mod + "/link"));
  }
  file("m/loose.txt");
  fs::create_symlink(at("m/loose.txt"), at("m/zlink"));
  const std::vector<std::string> one = visits(at("m"));
  auto record = [&](std::vector<std::string>& into, std::function<Visit(const std::string&)> answer = nullptr) -> Visitor {
    return [this, &into, answer](const std::string& path, const std::string&, unsigned kind, const platform::Error* failure) {
      std::string rel = path.substr(root.size() + 1);
      into.push_back(rel + " " + std::to_string(kind) + (failure ? " !" : ""));
      return answer ? answer(rel) : Visit::Continue;
    };
  };
  std::vector<std::string> top;
  std::deque<std::vector<std::string>> parts;
  walkInParts(at("m"), record(top), nullptr, {}, [&](std::size_t) { return record(parts.emplace_back()); }, 4, 16);
  for (const auto& p : parts) top.insert(top.end(), p.begin(), p.end());
  EXPECT_EQ(top, one);

  std::atomic<int> seen{0};
  std::mutex m;
  std::vector<std::string> unused;
  walkInParts(at("m"), record(unused), nullptr, {}, [&](std::size_t) {
    return Visitor([&](const std::string& path, const std::string&, unsigned, const platform::Error*) {
      std::lock_guard<std::mutex> one(m);
      ++seen;
      return path.ends_with("mod1010") ? Visit::Stop : Visit::Continue;
    });
  }, 4, 16);
  EXPECT_LT(seen.load(), static_cast<int>(one.size()) - 100) << "the other parts stopped too";
}

}  // namespace
