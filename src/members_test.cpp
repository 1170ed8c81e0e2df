#include "members.h"

#include <gtest/gtest.h>

namespace {

// Members as "name=value" texts, in the order given.
std::vector<std::string> texts(const Members& m) {
  std::vector<std::string> out;
  for (const auto& [k, v] : m.list) out.push_back(k + "=" + v.dump());
  return out;
}

TEST(Members, ShapesOfABody) {
  struct Case {
    const char* body;
    BodyShape shape;
  } cases[] = {
      {"{}", BodyShape::Object}, {" null ", BodyShape::Null}, {"[1]", BodyShape::Other},
      {"\"x\"", BodyShape::Other}, {"", BodyShape::NotJson}, {"{\"a\":1,}", BodyShape::NotJson},
      {"{} {}", BodyShape::NotJson},
  };
  for (const Case& c : cases) {
    Members m = membersOf(c.body);
    EXPECT_EQ(m.shape, c.shape) << c.body;
    EXPECT_TRUE(m.list.empty()) << c.body;
  }
}

// The parser keeps one value per name, at the first name's place; the
// decoders need every member in order so that the last one named wins.
TEST(Members, RepeatedNamesKeptInDocumentOrder) {
  Members m = membersOf(R"({"path":"A","Path":"B","path":"C","dirs":["x",null,{"q":[1]}],"on":true})");
  EXPECT_EQ(m.shape, BodyShape::Object);
  EXPECT_EQ(texts(m), (std::vector<std::string>{"path=\"A\"", "Path=\"B\"", "path=\"C\"",
                                                "dirs=[\"x\",null,{\"q\":[1]}]", "on=true"}));
}

}  // namespace
