// Whether a text is exactly one JSON value (RFC 8259) with only JSON
// whitespace around it. Repeated member names and invalid UTF-8 inside
// strings pass; nesting depth is limited only by memory.
#pragma once

#include <string_view>

bool isJson(std::string_view text);
