#include "encode.h"

#include <gtest/gtest.h>

#include "test_tree.h"

using nlohmann::json;

TEST(Encode, Cases) {
  struct Case {
    json value;
    std::string want;
  } cases[] = {
      {true, "true\n"},
      {json::object(), "{}\n"},
      {json::array(), "[]\n"},
      {json{{"b", 1}, {"a", json::array({"x", nullptr})}}, "{\"a\":[\"x\",null],\"b\":1}\n"},
      {"<a>&b", "\"\\u003ca\\u003e\\u0026b\"\n"},
      {"line\xE2\x80\xA8para\xE2\x80\xA9", "\"line\\u2028para\\u2029\"\n"},
      {"q\"\\\n\r\t\x01", "\"q\\\"\\\\\\n\\r\\t\\u0001\"\n"},
      {"柳溪", "\"柳溪\"\n"},
      // Invalid UTF-8: a lone continuation, a cut sequence, an overlong form, a surrogate.
      {std::string("a\x80z"), "\"a\xEF\xBF\xBDz\"\n"},
      {std::string("\xE6\x9F"), "\"\xEF\xBF\xBD\xEF\xBF\xBD\"\n"},
      {std::string("\xC0\xAF"), "\"\xEF\xBF\xBD\xEF\xBF\xBD\"\n"},
      {std::string("\xED\xA0\x80"), "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"\n"},
      {"\xF0\x9F\x8C\xB1", "\"\xF0\x9F\x8C\xB1\"\n"},
      {json::array({1.5, -12, 0}), "[1.5,-12,0]\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(encode(c.value), c.want) << c.want;
    // The counted length sizes the answer's buffer; it must be exact.
    EXPECT_EQ(encodedSize(c.value), c.want.size()) << c.want;
  }
}

TEST(Encode, MemberNamesSortedByteWiseAndEscaped) {
  json v = json::object();
  v["\xC3\xA9"] = 1;  // é sorts after every ASCII name
  v["Z"] = 2;
  v["a<"] = 3;
  v[std::string("k\xFF")] = 4;
  EXPECT_EQ(encode(v), "{\"Z\":2,\"a\\u003c\":3,\"k\xEF\xBF\xBD\":4,\"\xC3\xA9\":1}\n");
}

// Long texts are tested eight bytes at a time; a special byte must be seen
// at every place in the word and in the tail after the last whole word.
TEST(Encode, SpecialBytesAtEveryPlaceOfALongText) {
  struct Case {
    std::string in, out;
  } specials[] = {{"\x01", "\\u0001"}, {"\x1f", "\\u001f"}, {"\"", "\\\""}, {"\\", "\\\\"},
                  {"<", "\\u003c"},  {">", "\\u003e"},  {"&", "\\u0026"},  {"\n", "\\n"},
                  {"\xC3\xA9", "\xC3\xA9"}, {"\xFF", "\xEF\xBF\xBD"}, {"\x7f", "\x7f"}, {" ", " "}};
  for (const auto& c : specials) {
    for (std::size_t at = 0; at <= 19; ++at) {
      std::string before(at, 'a'), after(19 - at, 'z');
      std::string want = "\"" + before + c.out + after + "\"\n";
      json v = before + c.in + after;
      EXPECT_EQ(encode(v), want) << at << " " << c.out;
      EXPECT_EQ(encodedSize(v), want.size());
    }
  }
}

// The texts of a piecewise answer take their places among the members and
// come out as encode() writes them, whatever their length and wherever a
// special byte falls against the pieces' edges.
TEST(Encode, PiecesAreTheAnswerEncodeGives) {
  const std::string plain(300000, 'p');
  std::string mixed;
  for (int i = 0; i < 20000; ++i) mixed += "line <" + std::to_string(i) + "> \"柳\"\n";
  struct Case {
    json object;
    Texts texts;
  } cases[] = {
      {json::object(), {}},
      {json{{"m", 1}}, {{"a", "first"}, {"z", "last"}}},
      {json{{"a", 1}, {"z", json::array({"x"})}}, {{"log", mixed}}},
      {json{{"path", "/p"}, {"stamp", "s"}}, {{"log", plain + "\x01" + plain}, {"crash", ""}}},
      {json::object(), {{"log", "\xFF" + plain}}},
  };
  for (const auto& c : cases) {
    json all = c.object;
    for (const Text& t : c.texts) all[t.name] = t.bytes;
    const std::string want = encode(all);
    auto pieces = encodePieces(c.object, c.texts);
    EXPECT_EQ(pieces->size(), want.size());
    std::size_t count = 0;
    std::string got;
    EXPECT_TRUE(pieces->write([&](std::string_view p) {
      ++count;
      got.append(p);
      return true;
    }));
    EXPECT_EQ(got, want);
    if (want.size() > 300000) EXPECT_GT(count, 3u) << "a long text goes out in pieces";
  }
  auto pieces = encodePieces(json::object(), {{"log", mixed}});
  std::size_t calls = 0;
  EXPECT_FALSE(pieces->write([&](std::string_view) { return ++calls < 2; }));
  EXPECT_EQ(calls, 2u) << "a sink that refuses stops the writing";
}

// A log read a piece at a time (1 MiB) comes out as the whole text would:
// a character or a broken sequence across a piece's edge, a limit that cuts
// a character, a file that is gone. Its length is known only at the end.
class EncodeFile : public testtree::Tree {};

TEST_F(EncodeFile, ALogReadInPiecesIsEscapedAsTheWholeText) {
  const std::size_t piece = 1u << 20;
  auto from = [](std::size_t where, const std::string& bytes) { return std::string(where, 'a') + bytes + "\n<tail>"; };
  struct Case {
    const char* what;
    std::string text;
    std::uint64_t limit;
  } cases[] = {
      {"a hanzi from the piece's last byte", from(piece - 1, "柳"), 1u << 26},
      {"a hanzi from its last but one", from(piece - 2, "柳"), 1u << 26},
      {"a four-byte character across the edge", from(piece - 3, "\xF0\x9F\x8C\xB3"), 1u << 26},
      {"a broken sequence at the edge", from(piece - 1, "\xE6" "A"), 1u << 26},
      {"a stray continuation byte after the edge", from(piece, "\x9F\xB3"), 1u << 26},
      {"a file ending in half a character", from(3 * piece, "\xE6\x9F"), 1u << 26},
      {"a limit that cuts a character", from(piece + 10, "柳柳"), piece + 11},
      {"a limit at a piece's edge", from(piece - 1, "柳\"&"), piece},
      {"an empty file", "", 1u << 26},
  };
  for (const auto& c : cases) {
    file("log.txt", c.text);
    auto pieces = encodePieces(json{{"stamp", "s"}}, {{"log", "", at("log.txt"), c.limit}});
    EXPECT_FALSE(pieces->size().has_value()) << c.what;
    const std::string whole = c.text.substr(0, static_cast<std::size_t>(std::min<std::uint64_t>(c.limit, c.text.size())));
    // Compared whole, not printed: the texts are a few MiB.
    EXPECT_TRUE(pieces->joined() == encode(json{{"stamp", "s"}, {"log", whole}})) << c.what;
  }
  auto gone = encodePieces(json::object(), {{"log", "", at("nothing.txt"), 100}});
  EXPECT_EQ(gone->joined(), "{\"log\":\"\"}\n");
}
