// The answer encoder: compact JSON, members in byte order, <, >, &, U+2028
// and U+2029 escaped, invalid UTF-8 replaced by U+FFFD, one line feed.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

std::string encode(const nlohmann::json& value);
// The length encode() gives, without building the text.
std::size_t encodedSize(const nlohmann::json& value);

// {"error": text}, the answer of every refused request.
nlohmann::json errorAnswer(const std::string& text);
