#include "encode.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"

namespace {

// Length of the valid UTF-8 sequence starting at s[i], or 0.
std::size_t utf8Length(std::string_view s, std::size_t i) {
  auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  std::size_t n = s.size() - i;
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) return n >= 2 && (b(i + 1) & 0xC0) == 0x80 ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    if (n < 3 || (b(i + 1) & 0xC0) != 0x80 || (b(i + 2) & 0xC0) != 0x80) return 0;
    if (c == 0xE0 && b(i + 1) < 0xA0) return 0;   // overlong
    if (c == 0xED && b(i + 1) >= 0xA0) return 0;  // surrogates
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (n < 4 || (b(i + 1) & 0xC0) != 0x80 || (b(i + 2) & 0xC0) != 0x80 ||
        (b(i + 3) & 0xC0) != 0x80)
      return 0;
    if (c == 0xF0 && b(i + 1) < 0x90) return 0;
    if (c == 0xF4 && b(i + 1) >= 0x90) return 0;
    return 4;
  }
  return 0;
}

bool isPlain(unsigned char d) {
  return d >= 0x20 && d < 0x80 && d != '"' && d != '\\' && d != '<' && d != '>' && d != '&';
}

// isPlain for sixteen bytes at once, in vector compares (GCC and Clang
// vector types, on any target): a log of tens of MB is mostly plain ASCII,
// and this keeps the encoder near copy speed.
constexpr std::size_t kBlock = 16;
bool allPlain(const char* p) {
  using Bytes = unsigned char __attribute__((vector_size(kBlock)));
  Bytes v;
  std::memcpy(&v, p, kBlock);
  auto special = (v < 0x20) | (v >= 0x80) | (v == '"') | (v == '\\') | (v == '<') | (v == '>') | (v == '&');
  std::uint64_t half[2];
  std::memcpy(half, &special, kBlock);
  return (half[0] | half[1]) == 0;
}

// The escaped characters of s, without the quotes around them.
template <class Out>
void escapeInto(Out& out, std::string_view s) {
  static const char hex[] = "0123456789abcdef";
  std::size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // Copy runs of plain characters at once; big texts (logs) are mostly that.
    std::size_t j = i;
    while (j + kBlock <= s.size() && allPlain(s.data() + j)) j += kBlock;
    while (j < s.size() && isPlain(static_cast<unsigned char>(s[j]))) ++j;
    if (j > i) {
      out.append(s.data() + i, j - i);
      i = j;
      continue;
    }
    c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
          out += "\\u00";
          out += hex[c >> 4];
          out += hex[c & 15];
      }
      ++i;
      continue;
    }
    std::size_t n = utf8Length(s, i);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
      continue;
    }
    // U+2028 and U+2029 end lines in some script parsers.
    if (n == 3 && c == 0xE2 && static_cast<unsigned char>(s[i + 1]) == 0x80 &&
        (static_cast<unsigned char>(s[i + 2]) == 0xA8 || static_cast<unsigned char>(s[i + 2]) == 0xA9)) {
      out += static_cast<unsigned char>(s[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
    } else {
      out.append(s.data() + i, n);
    }
    i += n;
  }
}

template <class Out>
void encodeString(Out& out, std::string_view s) {
  out += '"';
  escapeInto(out, s);
  out += '"';
}

template <class Out>
void encodeValue(Out& out, const nlohmann::json& v) {
  using T = nlohmann::json::value_t;
  switch (v.type()) {
    case T::null:
    case T::discarded: out += "null"; break;
    case T::boolean: out += v.get<bool>() ? "true" : "false"; break;
    case T::string: encodeString(out, v.get_ref<const std::string&>()); break;
    case T::object: {
      // The object's map keeps its keys in byte order already.
      out += '{';
      bool first = true;
      for (const auto& [k, item] : v.items()) {
        if (!first) out += ',';
        first = false;
        encodeString(out, k);
        out += ':';
        encodeValue(out, item);
      }
      out += '}';
      break;
    }
    case T::array: {
      out += '[';
      bool first = true;
      for (const auto& item : v) {
        if (!first) out += ',';
        first = false;
        encodeValue(out, item);
      }
      out += ']';
      break;
    }
    default: out += v.dump(); break;  // numbers and binary
  }
}

// Stands in for the output text to learn the answer's exact length, so
// that a large answer is allocated once instead of growing by copies.
struct Counter {
  std::size_t n = 0;
  Counter& operator+=(char) { ++n; return *this; }
  Counter& operator+=(std::string_view t) { n += t.size(); return *this; }
  void append(const char*, std::size_t k) { n += k; }
};

// Stands in for the output text to hand it on in pieces of about kRoom: a
// run of plain characters that long goes out from where it lies.
class PieceOut {
 public:
  explicit PieceOut(const Pieces::Sink& sink) : sink_(sink) { buf_.reserve(kRoom); }
  PieceOut& operator+=(char c) {
    buf_ += c;
    if (buf_.size() >= kRoom) flush();
    return *this;
  }
  PieceOut& operator+=(std::string_view t) {
    append(t.data(), t.size());
    return *this;
  }
  void append(const char* p, std::size_t n) {
    if (n >= kRoom) {
      flush();
      if (ok_) ok_ = sink_(std::string_view(p, n));
      return;
    }
    buf_.append(p, n);
    if (buf_.size() >= kRoom) flush();
  }
  bool flush() {
    if (ok_ && !buf_.empty()) ok_ = sink_(buf_);
    buf_.clear();
    return ok_;
  }

 private:
  static constexpr std::size_t kRoom = 64u << 10;
  const Pieces::Sink& sink_;
  std::string buf_;
  bool ok_ = true;
};

// Where a piece of a text read in pieces may end: before a sequence its
// last bytes begin and don't finish, which the next piece finishes. Escaping
// the pieces then gives what escaping the whole text gives: the encoder's
// choice at a byte depends on the three after it, and an unfinished
// sequence's bytes are never a lead byte's continuation.
std::size_t wholeSequences(const char* p, std::size_t n) {
  for (std::size_t back = 1; back <= 3 && back <= n; ++back) {
    const unsigned char c = static_cast<unsigned char>(p[n - back]);
    if ((c & 0xC0) == 0x80) continue;
    const std::size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    return need > back ? n - back : n;
  }
  return n;
}

// A file's text escaped into out as it is read, a piece at a time.
void escapeFile(PieceOut& out, const Text& t) {
  static constexpr std::size_t kPiece = 1u << 20;
  platform::FileReader file(t.file, platform::Links::Follow);
  std::string buf(kPiece + 3, '\0');
  std::size_t carried = 0;
  std::uint64_t left = t.limit;
  while (left > 0 && !file.error()) {
    const long long got = file.read(buf.data() + carried, static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, left)));
    if (got <= 0) break;
    left -= static_cast<std::uint64_t>(got);
    const std::size_t have = carried + static_cast<std::size_t>(got);
    const std::size_t cut = left > 0 ? wholeSequences(buf.data(), have) : have;
    escapeInto(out, std::string_view(buf.data(), cut));
    carried = have - cut;
    std::memmove(buf.data(), buf.data() + cut, carried);
  }
  escapeInto(out, std::string_view(buf.data(), carried));
}

// Encoded text with texts to escape between its parts: part i, then text i.
class EncodedPieces : public Pieces {
 public:
  EncodedPieces(std::vector<std::string> parts, Texts texts) : parts_(std::move(parts)), texts_(std::move(texts)) {
    std::uint64_t n = 0;
    for (const auto& p : parts_) n += p.size();
    for (const Text& t : texts_) {
      if (!t.file.empty()) return;  // known only once read
      Counter c;
      encodeString(c, t.bytes);
      n += c.n;
    }
    size_ = n;
  }
  std::optional<std::uint64_t> size() const override { return size_; }
  bool write(const Sink& out) const override {
    for (std::size_t i = 0; i < parts_.size(); ++i) {
      if (!out(parts_[i])) return false;
      if (i == texts_.size()) break;
      PieceOut piece(out);
      piece += '"';
      if (texts_[i].file.empty()) escapeInto(piece, texts_[i].bytes);
      else escapeFile(piece, texts_[i]);
      piece += '"';
      if (!piece.flush()) return false;
    }
    return true;
  }

 private:
  std::vector<std::string> parts_;
  Texts texts_;
  std::optional<std::uint64_t> size_;
};

}  // namespace

std::shared_ptr<const Pieces> encodePieces(const nlohmann::json& object, Texts texts) {
  std::sort(texts.begin(), texts.end(), [](const Text& a, const Text& b) { return a.name < b.name; });
  // The members in byte order, as the object's map keeps them, the texts among them.
  std::vector<std::string> parts(1, "{");
  auto member = object.items().begin();
  const auto end = object.items().end();
  bool first = true;
  auto name = [&](const std::string& k) {
    if (!first) parts.back() += ',';
    first = false;
    encodeString(parts.back(), k);
    parts.back() += ':';
  };
  for (const Text& text : texts) {
    const std::string& k = text.name;
    for (; member != end && member.key() < k; ++member) {
      name(member.key());
      encodeValue(parts.back(), member.value());
    }
    name(k);
    parts.emplace_back();
  }
  for (; member != end; ++member) {
    name(member.key());
    encodeValue(parts.back(), member.value());
  }
  parts.back() += "}\n";
  return std::make_shared<EncodedPieces>(std::move(parts), std::move(texts));
}

std::size_t encodedSize(const nlohmann::json& value) {
  Counter c;
  encodeValue(c, value);
  return c.n + 1;
}

std::string encode(const nlohmann::json& value) {
  std::string out;
  out.reserve(encodedSize(value));
  encodeValue(out, value);
  out += '\n';
  return out;
}

nlohmann::json errorAnswer(const std::string& text) { return {{"error", text}}; }
