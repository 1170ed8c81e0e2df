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
namespace {

enum class Step { Fail, Opened, Value };

// One value begins at the cursor: a container opened (and, for an object
// with members, its first name read up to ':'), an empty container or a
// scalar read whole, or a failure.
Step beginValue(Cursor& c, std::vector<char>& open) {
  c.skipSpace();
  if (c.end()) return Step::Fail;
  const char ch = c.peek();
  if (ch == '{' || ch == '[') {
    ++c.i;
    c.skipSpace();
    if (c.eat(ch == '{' ? '}' : ']')) return Step::Value;
    if (ch == '{') {
      if (!c.string()) return Step::Fail;
      c.skipSpace();
      if (!c.eat(':')) return Step::Fail;
    }
    open.push_back(ch);
    return open.size() > kMaxNesting ? Step::Fail : Step::Opened;
  }
  bool ok = false;
  if (ch == '"') ok = c.string();
  else if (ch == 't') ok = c.literal("true");
  else if (ch == 'f') ok = c.literal("false");
  else if (ch == 'n') ok = c.literal("null");
  else if (ch == '-' || isDigit(ch)) ok = c.number();
  return ok ? Step::Value : Step::Fail;
}

// After a complete value: containers closed until the next element begins
// (true), or the text ends (done) or fails (false).
bool nextElement(Cursor& c, std::vector<char>& open, bool& done) {
  for (;;) {
    c.skipSpace();
    if (open.empty()) {
      done = true;
      return c.end();
    }
    const char top = open.back();
    if (c.eat(',')) {
      if (top != '{') return true;
      c.skipSpace();
      if (!c.string()) return false;
      c.skipSpace();
      return c.eat(':');
    }
    if (!c.eat(top == '{' ? '}' : ']')) return false;
    open.pop_back();
  }
}

}  // namespace

bool isJson(std::string_view text) {
  Cursor c{text};
  std::vector<char> open;  // '[' or '{'
  for (;;) {
    const Step step = beginValue(c, open);
    if (step == Step::Fail) return false;
    if (step == Step::Opened) continue;
    bool done = false;
    if (!nextElement(c, open, done)) return false;
    if (done) return true;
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
