// A real folder tree under /tmp for the tests that need the system's own
// file handling; removed, permissions and all, after each test.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace testtree {

namespace fs = std::filesystem;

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

  std::string root;
};

}  // namespace testtree
