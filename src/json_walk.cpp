#include "json_walk.h"

#include <cstring>

#include "paths.h"

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool JsonWalk::fail() {
  failed_ = true;
  return false;
}

void JsonWalk::blanks() {
  while (i_ < s_.size()) {
    const char c = s_[i_];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      ++i_;
    } else if (c == '/' && i_ + 1 < s_.size() && s_[i_ + 1] == '/') {
      const std::size_t end = s_.find('\n', i_);
      i_ = end == std::string_view::npos ? s_.size() : end;
    } else if (c == '/' && i_ + 1 < s_.size() && s_[i_ + 1] == '*') {
      const std::size_t end = s_.find("*/", i_ + 2);
      if (end == std::string_view::npos) {
        fail();
        return;
      }
      i_ = end + 2;
    } else {
      return;
    }
  }
}

char JsonWalk::next() {
  if (failed_) return 0;
  blanks();
  if (failed_ || i_ >= s_.size()) return 0;
  const char c = s_[i_];
  if (c == '{' || c == '[' || c == '"') return c;
  return c == ',' || c == ':' || c == '}' || c == ']' ? 0 : 'v';
}

// A string at i_, decoded into out when given; i_ ends past its closing quote.
bool JsonWalk::rawString(std::string* out) {
  ++i_;
  while (true) {
    // The long runs without escapes are found at once.
    const std::size_t stop = s_.find_first_of("\"\\", i_);
    if (stop == std::string_view::npos) return fail();
    if (out) out->append(s_.substr(i_, stop - i_));
    i_ = stop + 1;
    if (s_[stop] == '"') return true;
    if (i_ >= s_.size()) return fail();
    const char e = s_[i_++];
    if (!out) {
      if (e == 'u') i_ += 4;
      continue;
    }
    switch (e) {
      case 'n': *out += '\n'; break;
      case 't': *out += '\t'; break;
      case 'r': *out += '\r'; break;
      case 'b': *out += '\b'; break;
      case 'f': *out += '\f'; break;
      case 'u': {
        auto unit = [&](std::size_t at) {
          unsigned v = 0;
          for (std::size_t k = at; k < at + 4; ++k) {
            const int h = k < s_.size() ? hexValue(s_[k]) : -1;
            if (h < 0) return -1;
            v = v * 16 + static_cast<unsigned>(h);
          }
          return static_cast<int>(v);
        };
        int c = unit(i_);
        if (c < 0) return fail();
        i_ += 4;
        if (c >= 0xD800 && c < 0xDC00 && s_.substr(i_, 2) == "\\u") {
          const int low = unit(i_ + 2);
          if (low >= 0xDC00 && low < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            i_ += 6;
          }
        }
        appendUtf8(*out, c >= 0xD800 && c < 0xE000 ? 0xFFFD : static_cast<unsigned>(c));
        break;
      }
      default: *out += e;  // \" \\ \/ and the lenient rest
    }
  }
}

template <typename F>
bool JsonWalk::container(char open, char close, const F& each) {
  if (next() != open) {
    skip();
    return false;
  }
  if (depth_ >= kJsonWalkDepth) return fail();
  ++depth_;
  ++i_;
  const bool whole = items(close, each);
  --depth_;
  return whole;
}

template <typename F>
bool JsonWalk::items(char close, const F& each) {
  while (true) {
    blanks();
    if (failed_ || i_ >= s_.size()) return fail();
    if (s_[i_] == close) {
      ++i_;
      return true;
    }
    if (!each() || failed_) return fail();
    blanks();
    if (i_ >= s_.size()) return fail();
    if (s_[i_] == ',') {
      ++i_;  // a comma before the closing bracket is let pass
    } else if (s_[i_] != close) {
      return fail();
    }
  }
}

bool JsonWalk::members(const std::function<void(const std::string& name)>& onMember) {
  return container('{', '}', [&] {
    std::string name;
    if (next() != '"' || !rawString(&name)) return false;
    blanks();
    if (i_ >= s_.size() || s_[i_] != ':') return false;
    ++i_;
    if (next() == 0) return false;
    onMember(name);
    return true;
  });
}

bool JsonWalk::elements(const std::function<void()>& onElement) {
  return container('[', ']', [&] {
    if (next() == 0) return false;
    onElement();
    return true;
  });
}

std::optional<std::string> JsonWalk::string() {
  if (next() != '"') {
    skip();
    return std::nullopt;
  }
  std::string out;
  if (!rawString(&out)) return std::nullopt;
  return out;
}

std::optional<bool> JsonWalk::boolean() {
  if (next() == 'v' && s_.substr(i_, 4) == "true") return i_ += 4, true;
  if (next() == 'v' && s_.substr(i_, 5) == "false") return i_ += 5, false;
  skip();
  return std::nullopt;
}

bool JsonWalk::empty() {
  const char kind = next();
  if (kind == 'v' && s_.substr(i_, 4) == "null") return i_ += 4, true;
  if (kind == '{' || kind == '[') {
    const std::size_t at = i_;
    ++i_;
    blanks();
    if (!failed_ && i_ < s_.size() && s_[i_] == (kind == '{' ? '}' : ']')) return ++i_, true;
    i_ = at;
  }
  skip();
  return false;
}

void JsonWalk::skip() {
  switch (next()) {
    case 0: fail(); return;
    case '"': rawString(nullptr); return;
    case '{': members([&](const std::string&) { skip(); }); return;
    case '[': elements([&] { skip(); }); return;
    default:
      // A number or a word: up to the next delimiter.
      while (i_ < s_.size() && !std::strchr(",}] \t\r\n/", s_[i_])) ++i_;
  }
}

bool JsonWalk::finished() {
  blanks();
  return !failed_ && i_ == s_.size();
}
