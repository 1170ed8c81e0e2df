#include "multipart.h"

#include <set>

#include <algorithm>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

namespace multipart {
namespace {

// Reads start at 64 KiB and double, up to 1 MiB, each time a read fills
// its room: a large upload then takes fewer, larger reads, and a small form
// or a slow sender no large buffer.
constexpr std::size_t kFirstRead = 64 * 1024;
constexpr std::size_t kLargestRead = 1024 * 1024;
constexpr std::size_t kHeaderLimit = 64 * 1024;  // one part's header block
constexpr std::size_t kBoundaryLimit = 256;

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A header value of the form `type; name=value; name="quoted value"`.
struct HeaderValue {
  std::string type;  // lower-cased
  std::vector<std::pair<std::string, std::string>> params;  // names lower-cased

  const std::string* param(std::string_view name) const {
    for (const auto& [n, v] : params)
      if (n == name) return &v;
    return nullptr;
  }
};

HeaderValue parseValue(std::string_view v) {
  HeaderValue out;
  std::size_t semi = v.find(';');
  out.type = lower(trim(v.substr(0, semi)));
  std::size_t i = semi == std::string_view::npos ? v.size() : semi + 1;
  while (i < v.size()) {
    std::size_t stop = v.find_first_of("=;", i);
    if (stop == std::string_view::npos) stop = v.size();
    std::string name = lower(trim(v.substr(i, stop - i)));
    std::string value;
    i = stop;
    if (i < v.size() && v[i] == '=') {
      ++i;
      while (i < v.size() && (v[i] == ' ' || v[i] == '\t')) ++i;
      if (i < v.size() && v[i] == '"') {
        for (++i; i < v.size() && v[i] != '"'; ++i) {
          if (v[i] == '\\' && i + 1 < v.size()) ++i;
          value += v[i];
        }
        if (i < v.size()) ++i;  // the closing quote
        std::size_t next = v.find(';', i);
        i = next == std::string_view::npos ? v.size() : next;
      } else {
        std::size_t next = v.find(';', i);
        if (next == std::string_view::npos) next = v.size();
        value = std::string(trim(v.substr(i, next - i)));
        i = next;
      }
    }
    if (i < v.size()) ++i;  // the ';'
    if (!name.empty()) out.params.emplace_back(std::move(name), std::move(value));
  }
  return out;
}

using Sink = std::function<bool(const char*, std::size_t)>;

// The body as a buffer that is filled at end and consumed at pos. The
// storage past end is kept between reads, so a read doesn't clear a large
// piece first.
struct Input {
  BodySource& body;
  std::string buf;
  std::size_t pos = 0;
  std::size_t end = buf.size();
  std::size_t step = kFirstRead;
  bool eof = false;
  bool broken = false;

  std::size_t avail() const { return end - pos; }
  std::string_view view() const { return std::string_view(buf.data() + pos, end - pos); }
  void drop() { pos = end = 0; }

  // Reads one more piece; false at the end of the body or on failure.
  bool more() {
    if (eof || broken) return false;
    if (pos > 0 && pos >= end / 2) {
      std::memmove(buf.data(), buf.data() + pos, end - pos);
      end -= pos;
      pos = 0;
    }
    if (buf.size() < end + step) buf.resize(end + step);
    long long n = body.read(buf.data() + end, step);
    if (n > 0) end += static_cast<std::size_t>(n);
    if (n == static_cast<long long>(step)) step = std::min(step * 2, kLargestRead);
    if (n < 0) broken = true;
    if (n == 0) eof = true;
    return n > 0;
  }
  // At least n bytes buffered, unless the body ends first.
  bool want(std::size_t n) {
    while (avail() < n)
      if (!more()) return false;
    return true;
  }
};

enum class Delimiter { Next, Close, Bad };

// Passes the content up to the next delimiter ("\r\n--" boundary, followed
// by "--" or by padding and a line end) to sink, and consumes the delimiter.
Delimiter scanTo(Input& in, const std::string& dl, const Sink& sink) {
  auto emit = [&](std::size_t n) {
    bool ok = !sink || n == 0 || sink(in.buf.data() + in.pos, n);
    in.pos += n;
    return ok;
  };
  for (;;) {
    std::string_view v = in.view();
    std::size_t i = v.find(dl);
    if (i == std::string_view::npos) {
      // Keep a tail that may be the start of a delimiter split across reads.
      if (v.size() >= dl.size() && !emit(v.size() - (dl.size() - 1))) return Delimiter::Bad;
      if (!in.more()) return Delimiter::Bad;
      continue;
    }
    if (v.size() < i + dl.size() + 2) {
      if (!emit(i)) return Delimiter::Bad;
      if (!in.more()) return Delimiter::Bad;
      continue;
    }
    char a = v[i + dl.size()], b = v[i + dl.size() + 1];
    if (a == '-' && b == '-') {
      if (!emit(i)) return Delimiter::Bad;
      in.pos += dl.size() + 2;
      return Delimiter::Close;
    }
    if (a == ' ' || a == '\t' || a == '\r') {
      if (!emit(i)) return Delimiter::Bad;
      in.pos += dl.size();
      return Delimiter::Next;
    }
    // The boundary text followed by more text is content.
    if (!emit(i + 1)) return Delimiter::Bad;
  }
}

// The rest of a delimiter line: optional padding, then CRLF.
bool endOfDelimiterLine(Input& in) {
  for (;;) {
    if (!in.want(1)) return false;
    char c = in.buf[in.pos];
    if (c != ' ' && c != '\t') break;
    ++in.pos;
  }
  if (!in.want(2) || in.buf.compare(in.pos, 2, "\r\n") != 0) return false;
  in.pos += 2;
  return true;
}

// The part's header block up to its empty line; the Content-Disposition
// value, empty when there is none.
std::optional<std::string> readHeaders(Input& in) {
  std::string disposition;
  bool seen = false;
  std::size_t used = 0;
  for (;;) {
    std::size_t eol;
    while ((eol = in.view().find("\r\n")) == std::string_view::npos) {
      if (in.avail() > kHeaderLimit || !in.more()) return std::nullopt;
    }
    std::string_view line = in.view().substr(0, eol);
    used += eol + 2;
    if (used > kHeaderLimit) return std::nullopt;
    if (line.empty()) {
      in.pos += 2;
      return disposition;
    }
    std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    if (!seen && lower(trim(line.substr(0, colon))) == "content-disposition") {
      disposition = std::string(line.substr(colon + 1));
      seen = true;
    }
    in.pos += eol + 2;
  }
}

// Holds the part in memory up to the limit, then moves it to a spool file.
struct Collector {
  FilePart& part;
  std::uint64_t limit;

  bool add(const char* p, std::size_t n) {
    part.size += n;
    if (!part.spool) {
      if (part.memory.size() + n <= limit) {
        // One allocation up front: growing step by step would hold the old
        // and the new copy at once near the limit.
        if (part.memory.capacity() < limit) part.memory.reserve(static_cast<std::size_t>(limit));
        part.memory.append(p, n);
        return true;
      }
      part.spool = std::make_unique<platform::SpoolFile>();
      if (!part.spool->ok() || !part.spool->append(part.memory.data(), part.memory.size())) return false;
      std::string().swap(part.memory);
    }
    return part.spool->append(p, n);
  }
};

}  // namespace

long long FilePart::readAt(std::uint64_t offset, void* out, std::size_t n) const {
  if (spool) return spool->readAt(offset, out, n);
  if (offset >= memory.size()) return 0;
  std::size_t k = std::min<std::size_t>(n, memory.size() - static_cast<std::size_t>(offset));
  std::memcpy(out, memory.data() + offset, k);
  return static_cast<long long>(k);
}

std::string boundaryOf(std::string_view contentType) {
  HeaderValue v = parseValue(contentType);
  if (v.type != "multipart/form-data") return "";
  const std::string* b = v.param("boundary");
  if (!b || b->empty() || b->size() > kBoundaryLimit) return "";
  return *b;
}

std::optional<FilePart> readForm(std::string_view contentType, BodySource& body, std::string_view field,
                                 std::uint64_t memoryLimit) {
  std::string boundary = boundaryOf(contentType);
  if (boundary.empty()) return std::nullopt;
  std::string dl = "\r\n--" + boundary;
  // A leading line end lets the first delimiter, at the very start of the
  // body, be found like every other.
  Input in{body, "\r\n"};
  FilePart part;
  bool found = false;
  Collector keep{part, memoryLimit};
  std::set<std::string> oversized;
  std::size_t held = 0;  // bytes of all text fields

  Delimiter d = scanTo(in, dl, nullptr);  // the preamble
  while (d == Delimiter::Next) {
    if (!endOfDelimiterLine(in)) return std::nullopt;
    std::optional<std::string> disposition = readHeaders(in);
    if (!disposition) return std::nullopt;
    Sink sink;
    HeaderValue v = parseValue(*disposition);
    const std::string* name = v.param("name");
    const std::string* file = v.param("filename");
    if (!file) file = v.param("filename*");
    if (!found && name && *name == field && file && !file->empty()) {
      found = true;
      part.filename = *file;
      sink = [&keep](const char* p, std::size_t n) { return keep.add(p, n); };
    } else if (name && !file && !part.fields.count(*name)) {
      // Text fields are kept while they are small, all of them together; a
      // field past that is left out, as parts of no interest are.
      std::string& text = part.fields[*name];
      std::string key = *name;
      sink = [&text, &oversized, &held, key](const char* p, std::size_t n) {
        if (oversized.count(key)) return true;
        if (held + n > kFieldLimit) {
          oversized.insert(key);
          held -= text.size();
          std::string().swap(text);
          return true;
        }
        text.append(p, n);
        held += n;
        return true;
      };
    }
    d = scanTo(in, dl, sink);
  }
  if (d != Delimiter::Close) return std::nullopt;
  // The epilogue is read and dropped, so that a body that breaks off or runs
  // past its limit still counts as unreadable.
  in.drop();
  while (in.more()) in.drop();
  if (in.broken) return std::nullopt;
  for (const std::string& name : oversized) part.fields.erase(name);
  return part;
}

std::optional<FilePart> readFilePart(std::string_view contentType, BodySource& body, std::string_view field,
                                     std::uint64_t memoryLimit) {
  std::optional<FilePart> part = readForm(contentType, body, field, memoryLimit);
  if (part && part->filename.empty()) return std::nullopt;
  return part;
}

}  // namespace multipart
