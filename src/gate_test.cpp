#include "gate.h"

#include <gtest/gtest.h>

#include <map>

#include "assets.h"

namespace {

Context& testContext() {
  static Context ctx;
  ctx.address = "127.0.0.1:5000";
  ctx.baseUrl = "http://127.0.0.1:5000";
  ctx.key = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  return ctx;
}

}  // namespace

TEST(Gate, Table) {
  const std::string k = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  const std::string o = "http://127.0.0.1:5000";
  const std::string h = "127.0.0.1:5000";
  struct Case {
    RequestHead head;
    Pass want;
  } cases[] = {
      {{"GET", "/" + k, "localhost:5000", k, o}, Pass::Refuse},
      {{"GET", "/" + k, "127.0.0.1", k, o}, Pass::Refuse},
      {{"POST", "/load", "127.0.0.1:50000", k, o}, Pass::Refuse},
      {{"GET", "/" + k, h, "", ""}, Pass::Page},
      {{"PUT", "/" + k, h, "", ""}, Pass::Page},
      {{"GET", "/" + k + "/", h, "", ""}, Pass::RefuseGuarded},
      {{"GET", "/", h, "", ""}, Pass::RefuseGuarded},
      {{"GET", "/" + k + "/lace-0.ttf", h, "", ""}, Pass::File},
      {{"GET", "/" + k + "/lace.ttf", h, "", ""}, Pass::RefuseGuarded},
      {{"GET", "/" + k + "/7zz.wasm", h, "", ""}, Pass::File},
      {{"GET", "/" + k + "/7zz.js", h, "", ""}, Pass::File},
      {{"GET", "/" + k + "/unpack.js", h, "", ""}, Pass::File},
      {{"GET", "/7zz.wasm", h, "", ""}, Pass::RefuseGuarded},
      {{"GET", "/" + k.substr(1) + "A/7zz.wasm", h, "", ""}, Pass::RefuseGuarded},
      {{"GET", "/" + k + "/LACE-0.TTF", h, "", ""}, Pass::RefuseGuarded},
      {{"GET", "/" + k + "/x/lace-0.ttf", h, "", ""}, Pass::RefuseGuarded},
      {{"HEAD", "/" + k + "/lace-0.ttf", h, "", ""}, Pass::RefuseGuarded},
      {{"POST", "/" + k + "/lace-0.ttf", h, k, o}, Pass::Endpoint},
      {{"POST", "/load", h, k, o}, Pass::Endpoint},
      {{"post", "/load", h, k, o}, Pass::RefuseGuarded},
      {{"GET", "/load", h, k, o}, Pass::RefuseGuarded},
      {{"POST", "/load", h, "abcdefghijklmnopqrstuvwxyz", o}, Pass::RefuseGuarded},
      {{"POST", "/load", h, k + "A", o}, Pass::RefuseGuarded},
      {{"POST", "/load", h, k, ""}, Pass::RefuseGuarded},
      {{"POST", "/load", h, k, "http://localhost:5000"}, Pass::RefuseGuarded},
      {{"POST", "/load", h, k, o + "/"}, Pass::RefuseGuarded},
  };
  for (const auto& c : cases)
    EXPECT_EQ(gate(testContext(), c.head).pass, c.want) << c.head.method << " " << c.head.path << " "
                                                        << c.head.host << " " << c.head.key << " "
                                                        << c.head.origin;
}

TEST(Gate, TargetPath) {
  EXPECT_EQ(targetPath("/abc?x=1"), "/abc");
  EXPECT_EQ(targetPath("/a%20b%2F"), "/a b/");
  EXPECT_EQ(targetPath("/%41BC?%zz"), "/ABC");
  EXPECT_FALSE(targetPath("/bad%2"));
  EXPECT_FALSE(targetPath("/bad%g1"));
}

TEST(Gate, ServedPageFillsEveryFontPath) {
  std::string page = servedPage(testContext());
  EXPECT_EQ(page.find("__FONTPATH__"), std::string::npos);
  // Every slice the page names is served; the first of each font twice:
  // asked for at once, and named by the style sheet.
  const std::string prefix = "/ABCDEFGHIJKLMNOPQRSTUVWXYZ/";
  std::map<std::string, int> named;
  for (std::size_t at = 0; (at = page.find(prefix, at)) != std::string::npos; at += prefix.size()) {
    std::size_t end = page.find('"', at);
    named[page.substr(at + prefix.size(), end - at - prefix.size())]++;
  }
  EXPECT_GT(named.size(), 60u);
  for (const auto& [name, count] : named) {
    EXPECT_EQ(asset(name).type, "font/ttf") << name;
    EXPECT_EQ(count, name.ends_with("-0.ttf") ? 2 : 1) << name;
  }
  for (std::string first : {"type-0.ttf", "script-0.ttf", "lace-0.ttf"}) EXPECT_EQ(named[first], 2) << first;
}
