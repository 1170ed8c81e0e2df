// The folder walk and the Mods folder rules on real folder trees.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "mods_path.h"
#include "paths.h"
#include "walk.h"

namespace fs = std::filesystem;

namespace {

class Tree : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/burrow-tree-XXXXXX";
    root = mkdtemp(tmpl);
    ::chmod(root.c_str(), 0755);
  }
  void TearDown() override {
    std::error_code ec;
    fs::permissions(root, fs::perms::all, ec);
    for (auto& e : fs::recursive_directory_iterator(root, ec)) fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root, ec);
  }
  std::string at(const std::string& rel) const { return root + "/" + rel; }
  void file(const std::string& rel, const std::string& text = "x") const {
    fs::create_directories(fs::path(at(rel)).parent_path());
    std::ofstream(at(rel)) << text;
  }
  void folder(const std::string& rel) const { fs::create_directories(at(rel)); }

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

  std::string root;
};

using Walk = Tree;
using ModsRules = Tree;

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

TEST_F(ModsRules, Installed) {
  file("game/StardewModdingAPI", "");
  folder("game/MODS");
  folder("game/Mods");
  file("bare/Mods/keep");
  folder("dirlauncher/StardewModdingAPI.exe");
  folder("dirlauncher/Mods");
  file("real/StardewModdingAPI.exe");
  folder("linked/Mods");
  fs::create_symlink(at("real/StardewModdingAPI.exe"), at("linked/StardewModdingAPI.exe"));
  fs::create_directory_symlink(at("game/Mods"), at("real/Mods"));

  EXPECT_TRUE(installed(at("game/MODS")));
  EXPECT_TRUE(installed(at("game/Mods")));
  EXPECT_TRUE(installed(at("linked/Mods"))) << "a link to the launcher counts";
  EXPECT_FALSE(installed("Mods"));
  EXPECT_FALSE(installed(at("bare/Mods")));
  EXPECT_FALSE(installed(at("dirlauncher/Mods")));
  EXPECT_FALSE(installed(at("real/Mods"))) << "a linked Mods folder";
  EXPECT_FALSE(installed(at("game")));
}

TEST_F(ModsRules, Valid) {
  file("Mods/afile");
  folder("Mods/A");
  fs::create_directory_symlink(at("Mods/A"), at("Mods/alink"));
  const std::string mods = at("Mods");
  EXPECT_TRUE(valid(mods, "A"));
  EXPECT_TRUE(valid(mods, "free"));
  for (const char* bad : {"", ".hidden", ".burrow-off-A", "a/b", "A/", "afile", "alink"})
    EXPECT_FALSE(valid(mods, bad)) << bad;
}

// The system ends a path at a NUL, so "A\0" named A and "\0" the Mods
// folder itself, and the preview's walk went round for ever; "/" named the
// Mods folder too.
TEST_F(ModsRules, ANulByteOrAnEmptyPartNamesNoFolder) {
  folder("Mods/A/sub");
  const std::string mods = at("Mods");
  for (const std::string bad : {std::string("\0", 1), std::string("\0..", 3), std::string("A\0", 2),
                                std::string("A/\0", 3), std::string("/"), std::string("//"), std::string("/A"),
                                std::string("A/"), std::string("A//sub")})
    EXPECT_FALSE(valid(mods, bad)) << bad;
  file("game/StardewModdingAPI", "");
  folder("game/Mods");
  EXPECT_FALSE(installed(at("game/Mods") + std::string("\0/../../game/Mods", 17)));
}

TEST_F(ModsRules, NamesOfModFoldersInsidePackFolders) {
  folder("Mods/Pack/Mod");
  folder("Mods/Pack/Inner/Deep");
  folder("Mods/.burrow-off-Off/Mod");
  folder("Mods/Pack/.hidden/Mod");
  file("Mods/Pack/afile");
  file("Mods/afile/x");
  fs::create_directory_symlink(at("Mods/Pack"), at("Mods/Linked"));
  const std::string mods = at("Mods");
  for (const char* good : {"Pack/Mod", "Pack/Free", "Pack/Inner/Deep", "Pack/Inner/Free"})
    EXPECT_TRUE(valid(mods, good)) << good;
  for (const char* bad : {"Pack/afile", "Pack/.burrow-off-Mod", "Missing/Mod", "Linked/Mod", ".burrow-off-Off/Mod",
                          "Pack/.hidden/Mod", "Pack/../Pack/Mod", "Pack/./Mod", "Pack/afile/x"})
    EXPECT_FALSE(valid(mods, bad)) << bad;

  EXPECT_EQ(switchedOff("Mod"), ".burrow-off-Mod");
  EXPECT_EQ(switchedOff("Pack/Inner/Mod"), "Pack/Inner/.burrow-off-Mod");
  EXPECT_EQ(switchedOn("Pack/.burrow-off-Mod"), "Pack/Mod");
  EXPECT_EQ(switchedOn(".burrow-off-Pack/Mod"), ".burrow-off-Pack/Mod") << "only the last part";
  EXPECT_EQ(switchedOn(".burrow-off-"), "");
}

TEST_F(ModsRules, DetectTriesSteamFoldersInOrderAndRemembersNothing) {
  const std::string tail = "steamapps/common/Stardew Valley/Mods";
  for (const char* steam : {".local/share/Steam", ".var/app/com.valvesoftware.Steam/.local/share/Steam"}) {
    folder(std::string(steam) + "/" + tail);
    file(std::string(steam) + "/steamapps/common/Stardew Valley/StardewModdingAPI");
  }
  folder(".steam/steam/" + tail);  // no launcher: passed over
  const char* oldHome = std::getenv("HOME");
  std::string saved = oldHome ? oldHome : "";
  ::setenv("HOME", root.c_str(), 1);
  Context ctx;
  EXPECT_EQ(detect(ctx), at(".local/share/Steam/" + tail));
  fs::remove(at(".local/share/Steam/steamapps/common/Stardew Valley/StardewModdingAPI"));
  EXPECT_EQ(detect(ctx), at(".var/app/com.valvesoftware.Steam/.local/share/Steam/" + tail));

  storeModsPath(ctx, "/gone/Mods");
  EXPECT_EQ(detect(ctx), "/gone/Mods") << "the remembered path is answered untested";
  ::setenv("HOME", saved.c_str(), 1);
}

}  // namespace

namespace {

using Rename = Tree;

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

namespace {

using ReadFile = Tree;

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
