#include "sha256.h"

#include <gtest/gtest.h>

// The standard's own examples, fed whole and in pieces that cross the
// 64-byte blocks everywhere.
TEST(Sha256, TheStandardsExamplesInAnyPieces) {
  struct Case {
    std::string text;
    const char* want;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& c : cases) {
    for (std::size_t piece : {std::size_t{1}, std::size_t{63}, std::size_t{64}, std::size_t{100}, std::size_t{1} << 20}) {
      Sha256 h;
      for (std::size_t at = 0; at < c.text.size(); at += piece) h.add(c.text.data() + at, std::min(piece, c.text.size() - at));
      EXPECT_EQ(h.hex(), c.want) << c.text.size() << " bytes in pieces of " << piece;
    }
  }
}
