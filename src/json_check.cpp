#include "json_check.h"

#include <vector>

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

struct Cursor {
  std::string_view s;
  std::size_t i = 0;
  bool end() const { return i >= s.size(); }
  char peek() const { return i < s.size() ? s[i] : '\0'; }
  void skipSpace() {
    while (i < s.size() && isSpace(s[i])) ++i;
  }
  bool eat(char c) {
    if (peek() != c || end()) return false;
    ++i;
    return true;
  }
  bool literal(std::string_view word) {
    if (s.substr(i, word.size()) != word) return false;
    i += word.size();
    return true;
  }
  // Any byte of 0x20 and above may stand in a string, valid UTF-8 or not.
  bool string() {
    if (!eat('"')) return false;
    while (!end()) {
      unsigned char c = static_cast<unsigned char>(s[i++]);
      if (c == '"') return true;
      if (c < 0x20) return false;
      if (c != '\\') continue;
      if (end()) return false;
      char e = s[i++];
      if (e == 'u') {
        for (int k = 0; k < 4; ++k) {
          char h = peek();
          bool hex = isDigit(h) || (h >= 'a' && h <= 'f') || (h >= 'A' && h <= 'F');
          if (!hex || end()) return false;
          ++i;
        }
      } else if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos) {
        return false;
      }
    }
    return false;
  }
  bool number() {
    eat('-');
    if (peek() == '0' && !end()) {
      ++i;
    } else if (isDigit(peek()) && !end()) {
      while (!end() && isDigit(peek())) ++i;
    } else {
      return false;
    }
    if (!end() && peek() == '.') {
      ++i;
      if (end() || !isDigit(peek())) return false;
      while (!end() && isDigit(peek())) ++i;
    }
    if (!end() && (peek() == 'e' || peek() == 'E')) {
      ++i;
      if (!end() && (peek() == '+' || peek() == '-')) ++i;
      if (end() || !isDigit(peek())) return false;
      while (!end() && isDigit(peek())) ++i;
    }
    return true;
  }
};

}  // namespace

// An explicit stack of open containers instead of recursion, so that the
// stack's use never depends on the text.
bool isJson(std::string_view text) {
  Cursor c{text};
  std::vector<char> open;  // '[' or '{'
  c.skipSpace();
  for (;;) {
    // Expect a value.
    c.skipSpace();
    if (c.end()) return false;
    char ch = c.peek();
    if (ch == '{' || ch == '[') {
      ++c.i;
      c.skipSpace();
      if (ch == '{') {
        if (!c.eat('}')) {
          if (!c.string()) return false;
          c.skipSpace();
          if (!c.eat(':')) return false;
          open.push_back('{');
          if (open.size() > kMaxNesting) return false;
          continue;
        }
      } else {
        if (!c.eat(']')) {
          open.push_back('[');
          if (open.size() > kMaxNesting) return false;
          continue;
        }
      }
    } else if (ch == '"') {
      if (!c.string()) return false;
    } else if (ch == 't') {
      if (!c.literal("true")) return false;
    } else if (ch == 'f') {
      if (!c.literal("false")) return false;
    } else if (ch == 'n') {
      if (!c.literal("null")) return false;
    } else if (ch == '-' || isDigit(ch)) {
      if (!c.number()) return false;
    } else {
      return false;
    }
    // A value is complete: close containers or move to the next element.
    for (;;) {
      c.skipSpace();
      if (open.empty()) return c.end();
      char top = open.back();
      if (c.eat(',')) {
        if (top == '{') {
          c.skipSpace();
          if (!c.string()) return false;
          c.skipSpace();
          if (!c.eat(':')) return false;
        }
        break;  // next value
      }
      if (c.eat(top == '{' ? '}' : ']')) {
        open.pop_back();
        continue;
      }
      return false;
    }
  }
}

bool nestedTooDeep(std::string_view text) {
  std::size_t depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (inString) {
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxNesting) return true;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return false;
}
