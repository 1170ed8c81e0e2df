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

// nlohmann's parser ends the text at a NUL byte, so what followed one was
// never looked at: the first body below passed as {"path":"A"}.
TEST(Members, NulByteMakesABodyNotJson) {
  const std::string cases[] = {
      std::string(R"({"path":"A"})" "\0" R"({"path":"B"})", 25),
      std::string("null\0", 5),
      std::string("{\"a\":\"x\0y\"}", 11),
  };
  for (const std::string& body : cases) {
    Members m = membersOf(body);
    EXPECT_EQ(m.shape, BodyShape::NotJson) << body;
    EXPECT_TRUE(m.list.empty()) << body;
  }
}

// The "/preview" body, a JSON text naming the folder: "A" followed by a NUL
// and anything else was read as the name "A".
TEST(Members, ParseBodyRefusesANulByte) {
  EXPECT_TRUE(parseBody(std::string("\"A\"\0junk", 9)).is_discarded());
  EXPECT_TRUE(parseBody(std::string("\"A\0\"", 5)).is_discarded());
  EXPECT_EQ(parseBody("\"A\""), "A");
  EXPECT_TRUE(parseBody("\"A\" junk").is_discarded());
}

TEST(Members, BodiesNestedDeeperThan512AreNotJson) {
  std::string deep = std::string(513, '[') + std::string(513, ']');
  std::string body = "{\"path\":" + deep + "}";
  EXPECT_EQ(membersOf(body).shape, BodyShape::NotJson);
  EXPECT_TRUE(parseBody(deep).is_discarded());
  std::string fine = std::string(512, '[') + std::string(512, ']');
  EXPECT_EQ(membersOf("{\"path\":" + fine.substr(1, fine.size() - 2) + "}").shape, BodyShape::Object);
  EXPECT_FALSE(parseBody(fine).is_discarded());
}

}  // namespace
