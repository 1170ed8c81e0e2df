// Whether a text is exactly one JSON value (RFC 8259) with only JSON
// whitespace around it, nested at most kMaxNesting levels deep. Repeated
// member names and invalid UTF-8 inside strings pass.
#pragma once

#include <cstddef>
#include <string_view>

// No document the page sends comes near it; a body of millions of brackets
// costs a parser seconds (tens under Wine) and memory for nothing.
constexpr std::size_t kMaxNesting = 512;

bool isJson(std::string_view text);

// Whether brackets outside strings open more than kMaxNesting levels: one
// pass without allocating, to refuse a body before any parser sees it.
bool nestedTooDeep(std::string_view text);
