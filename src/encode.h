// The answer encoder: compact JSON, members in byte order, <, >, &, U+2028
// and U+2029 escaped, invalid UTF-8 replaced by U+FFFD, one line feed.
#pragma once

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "pieces.h"

std::string encode(const nlohmann::json& value);
// The length encode() gives, without building the text.
std::size_t encodedSize(const nlohmann::json& value);

// A named text to be a string member of an answer: its bytes, or, when
// `file` is set, the first `limit` bytes of that file (links followed), read
// a piece at a time as the answer is written and never held whole. What a
// failed read gave before it is the text.
struct Text {
  std::string name;
  std::string bytes;
  std::string file;
  std::uint64_t limit = 0;
};
using Texts = std::vector<Text>;

// The answer encode() gives for `object` with `texts` added as members (no
// name in both), written a piece at a time: each text is escaped once, as it
// goes out, never copied into the value or held whole beside its escaped
// form. With a file among the texts the length is known only at the end.
std::shared_ptr<const Pieces> encodePieces(const nlohmann::json& object, Texts texts);

// {"error": text}, the answer of every refused request.
nlohmann::json errorAnswer(const std::string& text);
