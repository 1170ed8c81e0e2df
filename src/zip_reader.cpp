#include "zip_reader.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "platform/platform.h"

namespace zip {
namespace {

constexpr std::uint32_t kEndSig = 0x06054b50;
constexpr std::uint32_t kEnd64Sig = 0x06064b50;
constexpr std::uint32_t kLocator64Sig = 0x07064b50;
constexpr std::uint32_t kCentralSig = 0x02014b50;
constexpr std::uint32_t kLocalSig = 0x04034b50;
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kLocatorSize = 20;
constexpr std::size_t kEnd64Size = 56;
constexpr std::size_t kCentralSize = 46;
constexpr std::size_t kLocalSize = 30;
constexpr std::size_t kChunk = 64 * 1024;

std::uint16_t u16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint32_t u32(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint64_t u64(const unsigned char* p) {
  return static_cast<std::uint64_t>(u32(p)) | static_cast<std::uint64_t>(u32(p + 4)) << 32;
}

bool readFull(const ReadAt& src, std::uint64_t offset, void* out, std::size_t n) {
  auto* p = static_cast<unsigned char*>(out);
  while (n > 0) {
    long long got = src(offset, p, n);
    if (got <= 0 || static_cast<unsigned long long>(got) > n) return false;
    p += got;
    offset += static_cast<std::uint64_t>(got);
    n -= static_cast<std::size_t>(got);
  }
  return true;
}

// a + b <= limit, without overflow.
bool fits(std::uint64_t a, std::uint64_t b, std::uint64_t limit) { return a <= limit && b <= limit - a; }

// Sequential reads over one range, buffered, so that a large directory costs
// few reads and little memory.
struct Cursor {
  const ReadAt& src;
  std::uint64_t next;  // source offset of the first byte not yet buffered
  std::uint64_t end;
  std::vector<unsigned char> buf;
  std::size_t pos = 0;
  std::size_t len = 0;

  // Makes n bytes available at buf[pos]; false past the range's end.
  bool want(std::size_t n) {
    if (len - pos >= n) return true;
    if (static_cast<std::uint64_t>(n - (len - pos)) > end - next) return false;
    std::copy(buf.begin() + static_cast<std::ptrdiff_t>(pos), buf.begin() + static_cast<std::ptrdiff_t>(len), buf.begin());
    len -= pos;
    pos = 0;
    std::size_t room = std::max(n, kChunk);
    if (buf.size() < room) buf.resize(room);
    std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(buf.size() - len, end - next));
    if (!readFull(src, next, buf.data() + len, take)) return false;
    next += take;
    len += take;
    return len - pos >= n;
  }
  const unsigned char* at() const { return buf.data() + pos; }
};

struct ExtraField {
  const unsigned char* data;
  std::size_t size;
};

// The first extra field with this id, when its length fits the block.
std::optional<ExtraField> extraField(const unsigned char* extra, std::size_t n, std::uint16_t want) {
  std::size_t i = 0;
  while (i + 4 <= n) {
    std::uint16_t id = u16(extra + i);
    std::size_t len = u16(extra + i + 2);
    i += 4;
    if (len > n - i) break;
    if (id == want) return ExtraField{extra + i, len};
    i += len;
  }
  return std::nullopt;
}

// Fills in the 64-bit values a ZIP64 extra field carries for the fields
// that hold their all-ones marker. False when a needed value is missing.
bool applyZip64(const unsigned char* extra, std::size_t n, Entry& e, bool bigSize, bool bigComp,
                bool bigOffset) {
  if (!bigSize && !bigComp && !bigOffset) return true;
  std::optional<ExtraField> f = extraField(extra, n, 0x0001);
  if (!f) return false;
  const unsigned char* p = f->data;
  std::size_t left = f->size;
  auto take = [&](std::uint64_t& v) {
    if (left < 8) return false;
    v = u64(p);
    p += 8;
    left -= 8;
    return true;
  };
  return (!bigSize || take(e.size)) && (!bigComp || take(e.compressedSize)) &&
         (!bigOffset || take(e.localOffset));
}

// The UTF-8 name an Info-ZIP Unicode Path field (0x7075) holds, when it
// was made for the stored name: its CRC-32 is that of the stored bytes.
std::optional<std::string> unicodePath(const unsigned char* extra, std::size_t n, std::string_view stored) {
  std::optional<ExtraField> f = extraField(extra, n, 0x7075);
  if (!f || f->size < 5 || f->data[0] != 1) return std::nullopt;
  uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(stored.data()), static_cast<uInt>(stored.size()));
  if (crc != u32(f->data + 1)) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(f->data + 5), f->size - 5);
}

constexpr std::uint16_t kUtf8Flag = 1 << 11;

// Reads the stored name the way the entry's writer meant it (see Entry).
void readName(Entry& e, const unsigned char* extra, std::size_t extraLen) {
  e.nameRead = true;
  if (e.flags & kUtf8Flag) {
    e.nameRead = validUtf8(e.name);
    return;
  }
  if (std::optional<std::string> u = unicodePath(extra, extraLen, e.name); u && validUtf8(*u)) {
    e.name = std::move(*u);
    return;
  }
  if (validUtf8(e.name)) return;
  for (unsigned codePage : {936u, 437u}) {
    if (std::optional<std::string> text = platform::fromCodePage(e.name, codePage)) {
      e.name = std::move(*text);
      return;
    }
  }
  e.nameRead = false;
}

// Reads the record at the cursor, its name read too when asked. False when
// it is not a whole, sound record.
bool parseRecord(Cursor& c, Entry& e, bool name) {
  if (!c.want(kCentralSize)) return false;
  const unsigned char* h = c.at();
  if (u32(h) != kCentralSig) return false;
  e.flags = u16(h + 8);
  e.method = u16(h + 10);
  e.crc = u32(h + 16);
  std::uint32_t comp = u32(h + 20);
  std::uint32_t size = u32(h + 24);
  std::size_t nameLen = u16(h + 28);
  std::size_t extraLen = u16(h + 30);
  std::size_t commentLen = u16(h + 32);
  std::uint32_t offset = u32(h + 42);
  e.madeBy = u16(h + 4);
  e.external = u32(h + 38);
  e.compressedSize = comp;
  e.size = size;
  e.localOffset = offset;
  c.pos += kCentralSize;
  if (!c.want(nameLen + extraLen + commentLen)) return false;
  const unsigned char* v = c.at();
  e.name.assign(reinterpret_cast<const char*>(v), nameLen);
  if (name) readName(e, v + nameLen, extraLen);
  bool ok = applyZip64(v + nameLen, extraLen, e, size == 0xffffffffu, comp == 0xffffffffu,
                       offset == 0xffffffffu);
  c.pos += nameLen + extraLen + commentLen;
  return ok;
}

bool walk(const ReadAt& src, const Directory& dir, const std::function<bool(const Entry&)>& each) {
  Cursor c{src, dir.offset, dir.offset + dir.size, {}, 0, 0};
  Entry e;
  for (std::uint64_t i = 0; i < dir.count; ++i) {
    if (!parseRecord(c, e, true)) return false;
    if (!each(e)) return true;
  }
  return true;
}

// How many sound records follow each other from the directory's start
// within its size; nothing when one of them doesn't parse.
std::optional<std::uint64_t> countRecords(const ReadAt& src, const Directory& dir) {
  Cursor c{src, dir.offset, dir.offset + dir.size, {}, 0, 0};
  Entry e;
  std::uint64_t n = 0;
  while (c.want(4) && u32(c.at()) == kCentralSig) {
    if (!parseRecord(c, e, false)) return std::nullopt;
    ++n;
  }
  return n;
}

// The ZIP64 end record named by the locator just before the classic end
// record, when there is one.
std::optional<Directory> readEnd64(const ReadAt& src, std::uint64_t endPos) {
  if (endPos < kLocatorSize) return std::nullopt;
  unsigned char loc[kLocatorSize];
  if (!readFull(src, endPos - kLocatorSize, loc, sizeof loc) || u32(loc) != kLocator64Sig) return std::nullopt;
  std::uint64_t at = u64(loc + 8);
  if (!fits(at, kEnd64Size, endPos - kLocatorSize)) return std::nullopt;
  unsigned char rec[kEnd64Size];
  if (!readFull(src, at, rec, sizeof rec) || u32(rec) != kEnd64Sig) return std::nullopt;
  return Directory{u64(rec + 48), u64(rec + 40), u64(rec + 32)};
}

// The end record, which sits in the last 22 bytes plus a comment of up to
// 65,535: its bytes and where it begins.
struct EndRecord {
  unsigned char bytes[kEndSize];
  std::uint64_t at = 0;
};

std::optional<EndRecord> findEnd(const ReadAt& src, std::uint64_t archiveSize) {
  if (archiveSize < kEndSize) return std::nullopt;
  std::size_t tailLen = static_cast<std::size_t>(std::min<std::uint64_t>(archiveSize, kEndSize + 0xffff));
  std::uint64_t tailPos = archiveSize - tailLen;
  std::vector<unsigned char> tail(tailLen);
  if (!readFull(src, tailPos, tail.data(), tailLen)) return std::nullopt;
  std::size_t i = tailLen - kEndSize + 1;
  while (i-- > 0) {
    const unsigned char* p = tail.data() + i;
    if (u32(p) == kEndSig && i + kEndSize + u16(p + 20) <= tailLen) {
      EndRecord out;
      std::copy(p, p + kEndSize, out.bytes);
      out.at = tailPos + i;
      return out;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<Directory> openArchive(const ReadAt& src, std::uint64_t archiveSize) {
  std::optional<EndRecord> found = findEnd(src, archiveSize);
  if (!found) return std::nullopt;
  const unsigned char* end = found->bytes;
  std::uint64_t endPos = found->at;
  Directory dir{u32(end + 16), u32(end + 12), u16(end + 10)};
  bool saturated = dir.count == 0xffff || dir.size == 0xffffffffu || dir.offset == 0xffffffffu;
  std::optional<Directory> big = readEnd64(src, endPos);
  if (big) {
    dir = *big;
  } else if (saturated && endPos >= kLocatorSize) {
    unsigned char sig[4];
    // A locator that leads nowhere means the classic values can't be trusted.
    if (readFull(src, endPos - kLocatorSize, sig, 4) && u32(sig) == kLocator64Sig) return std::nullopt;
  }
  if (!fits(dir.offset, dir.size, archiveSize)) return std::nullopt;
  std::optional<std::uint64_t> records = countRecords(src, dir);
  if (!records || *records < dir.count) return std::nullopt;
  // A 16-bit count past 65,535 wraps, or stays at 0xffff; anything else that
  // says fewer records than there are would hide the rest.
  const bool wrapped = !big && (*records % 0x10000 == dir.count || (dir.count == 0xffff && *records >= 0xffff));
  if (*records != dir.count && !wrapped) return std::nullopt;
  dir.count = *records;
  return dir;
}

ReadAt readAhead(ReadAt src, std::uint64_t size, std::size_t window) {
  struct Window {
    std::vector<unsigned char> bytes;
    std::uint64_t at = 0;
  };
  auto w = std::make_shared<Window>();
  return [src = std::move(src), size, window, w](std::uint64_t at, void* out, std::size_t n) -> long long {
    if (n >= window) return src(at, out, n);
    if (at < w->at || at + n > w->at + w->bytes.size()) {
      if (at >= size) return 0;
      w->at = at;
      w->bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(window, size - at)));
      if (!readFull(src, at, w->bytes.data(), w->bytes.size())) {
        w->bytes.clear();
        return -1;
      }
    }
    const std::size_t k = static_cast<std::size_t>(std::min<std::uint64_t>(n, w->at + w->bytes.size() - at));
    std::memcpy(out, w->bytes.data() + (at - w->at), k);
    return static_cast<long long>(k);
  };
}

bool forEachEntry(const ReadAt& src, const Directory& dir, const std::function<bool(const Entry&)>& each) {
  return walk(src, dir, each);
}

namespace {

// Compressed bytes a sound deflate stream needs at most for n bytes of
// output (stored blocks cost 5 bytes per 64 KiB), with room for its end; a
// stream that takes more is padding out its work, not carrying data.
std::uint64_t inputBound(std::size_t n) { return n + n / 8 + 4096; }

// This thread's inflater, reset for the next entry: making one anew costs
// its state and window, more than inflating a small entry, and archives of
// thousands of mods are mostly small entries. Nothing when zlib can't.
z_stream* inflater() {
  thread_local struct Held {
    z_stream zs{};
    bool ok = inflateInit2(&zs, -MAX_WBITS) == Z_OK;
    ~Held() {
      if (ok) inflateEnd(&zs);
    }
  } held;
  if (!held.ok || inflateReset(&held.zs) != Z_OK) return nullptr;
  // The reset leaves the last entry's input and output where they were.
  held.zs.next_in = nullptr;
  held.zs.avail_in = 0;
  held.zs.next_out = nullptr;
  held.zs.avail_out = 0;
  return &held.zs;
}

bool inflateEntry(const ReadAt& src, std::uint64_t at, const Entry& e, std::size_t want, bool whole,
                  std::string& out, const Budget& budget) {
  z_stream* held = inflater();
  if (!held) return false;
  z_stream& zs = *held;
  std::uint64_t inLeft = std::min<std::uint64_t>(e.compressedSize, inputBound(want));
  // No larger than the entry needs, and not zeroed: a manifest is a few KiB.
  const std::size_t inSize = static_cast<std::size_t>(std::max<std::uint64_t>(1, std::min<std::uint64_t>(kChunk, inLeft)));
  auto inBuf = std::make_unique_for_overwrite<unsigned char[]>(inSize);
  const std::span<unsigned char> in(inBuf.get(), inSize);
  out.resize(want);
  std::size_t produced = 0;
  bool ended = false;
  unsigned char probe = 0;
  // First fill the wanted bytes; for a whole entry then make sure the stream
  // ends there, with a one-byte window that must stay empty.
  for (;;) {
    bool probing = produced == want;
    if (ended || (probing && !whole)) break;
    if (zs.avail_in == 0 && inLeft > 0) {
      if (budget.stopped()) return false;
      std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(inLeft, in.size()));
      if (!readFull(src, at, in.data(), n)) return false;
      at += n;
      inLeft -= n;
      zs.next_in = in.data();
      zs.avail_in = static_cast<uInt>(n);
    }
    if (probing) {
      zs.next_out = &probe;
      zs.avail_out = 1;
    } else {
      zs.next_out = reinterpret_cast<Bytef*>(out.data()) + produced;
      zs.avail_out = static_cast<uInt>(std::min<std::size_t>(want - produced, UINT_MAX));
    }
    uInt before = zs.avail_out;
    int r = inflate(&zs, Z_NO_FLUSH);
    if (probing) {
      if (zs.avail_out == 0) return false;  // longer than its recorded size
    } else {
      produced += before - zs.avail_out;
    }
    if (r == Z_STREAM_END) {
      ended = true;
    } else if (r == Z_BUF_ERROR) {
      if (zs.avail_in == 0 && inLeft == 0) return false;  // data cut short
    } else if (r != Z_OK) {
      return false;
    }
  }
  return produced == want;
}

}  // namespace

std::optional<std::string> readEntry(const ReadAt& src, std::uint64_t archiveSize, const Entry& e,
                                     std::size_t limit, Budget& budget) {
  if (!budget.open()) return std::nullopt;
  if (e.flags & 1) return std::nullopt;  // encrypted
  if (e.method != 0 && e.method != 8) return std::nullopt;
  unsigned char h[kLocalSize];
  if (!fits(e.localOffset, kLocalSize, archiveSize) || !readFull(src, e.localOffset, h, sizeof h) ||
      u32(h) != kLocalSig)
    return std::nullopt;
  std::uint64_t data = e.localOffset + kLocalSize + u16(h + 26) + u16(h + 28);
  if (!fits(data, e.compressedSize, archiveSize)) return std::nullopt;

  bool whole = e.size <= limit;
  std::size_t want = whole ? static_cast<std::size_t>(e.size) : limit;
  if (!budget.covers(want)) return std::nullopt;
  // Charged up front: a read that fails half-way has done its work too.
  budget.spend(want);
  std::string out;
  if (e.method == 0) {
    if (e.compressedSize != e.size) return std::nullopt;
    out.resize(want);
    if (want > 0 && !readFull(src, data, out.data(), want)) return std::nullopt;
  } else if (!inflateEntry(src, data, e, want, whole, out, budget)) {
    return std::nullopt;
  }
  if (whole) {
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(out.data()), static_cast<uInt>(out.size()));
    if (crc != e.crc) return std::nullopt;
  }
  return out;
}

std::string otherArchive(const ReadAt& src, std::uint64_t archiveSize) {
  static const std::pair<std::string_view, const char*> kinds[] = {
      {std::string_view("Rar!\x1a\x07", 6), "RAR"}, {std::string_view("7z\xbc\xaf\x27\x1c", 6), "7z"}};
  char head[6];
  if (archiveSize < sizeof head || !readFull(src, 0, head, sizeof head)) return "";
  for (const auto& [magic, kind] : kinds) {
    if (std::string_view(head, sizeof head) == magic)
      return std::string("这是 ") + kind + " 压缩包，请先用解压软件解压，再把模组文件夹拖进来";
  }
  if (u32(reinterpret_cast<const unsigned char*>(head)) == kLocalSig && !findEnd(src, archiveSize))
    return "压缩包不完整，可能没有下载完，请重新下载";
  return "";
}

bool validUtf8(std::string_view s) {
  static const std::uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    const int n = b < 0x80 ? 0 : b >= 0xF5 ? -1 : b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC2 ? 1 : -1;
    if (n < 0 || i + static_cast<std::size_t>(n) >= s.size() + (n == 0)) return false;
    std::uint32_t c = n == 0 ? b : b & (0x3Fu >> n);
    for (int k = 1; k <= n; ++k) {
      const auto t = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
      if ((t & 0xC0) != 0x80) return false;
      c = (c << 6) | (t & 0x3F);
    }
    if (c < kMin[n] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) return false;
    i += static_cast<std::size_t>(n) + 1;
  }
  return true;
}

bool isLink(const Entry& e) {
  constexpr unsigned kUnix = 3;
  return (e.madeBy >> 8) == kUnix && ((e.external >> 16) & 0170000) == 0120000;
}

namespace {

// Buffers no larger than the entry needs, left uninitialised: most entries
// are small, and zeroing a megabyte for each of thousands costs more than
// inflating them.
constexpr std::uint64_t kPiece = 1 << 20;

// The entry's data, from at, read a piece at a time.
class EntryData {
 public:
  EntryData(const ReadAt& src, std::uint64_t at, std::uint64_t left)
      : src_(src), at_(at), left_(left),
        size_(static_cast<std::size_t>(std::max<std::uint64_t>(1, std::min(kPiece, left)))),
        buf_(std::make_unique_for_overwrite<unsigned char[]>(size_)) {}
  bool more() const { return left_ > 0; }
  // Stops the data after n bytes.
  void cap(std::uint64_t n) { left_ = std::min(left_, n); }
  // The next piece, or an empty one when it can't be read.
  std::pair<unsigned char*, std::size_t> next() {
    std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left_, size_));
    if (!readFull(src_, at_, buf_.get(), n)) return {nullptr, 0};
    at_ += n;
    left_ -= n;
    return {buf_.get(), n};
  }

 private:
  const ReadAt& src_;
  std::uint64_t at_, left_;
  std::size_t size_;
  std::unique_ptr<unsigned char[]> buf_;
};

CopyFault copyStored(EntryData& in, const Entry& e, const Sink& sink, Budget& budget) {
  uLong crc = crc32(0L, Z_NULL, 0);
  while (in.more()) {
    if (budget.stopped()) return CopyFault::Stopped;
    auto [data, n] = in.next();
    if (!data) return CopyFault::Damaged;
    crc = crc32(crc, data, static_cast<uInt>(n));
    if (!sink(reinterpret_cast<const char*>(data), n)) return CopyFault::Sink;
  }
  return crc == e.crc ? CopyFault::None : CopyFault::Crc;
}

CopyFault copyDeflated(EntryData& in, const Entry& e, const Sink& sink, Budget& budget) {
  z_stream* held = inflater();
  if (!held) return CopyFault::Damaged;
  z_stream& zs = *held;
  // One byte more room than the declared size leaves, so that a stream
  // running past it is seen without ever handing the extra byte on.
  const std::size_t outSize = static_cast<std::size_t>(std::min(kPiece, e.size + 1));
  auto out = std::make_unique_for_overwrite<unsigned char[]>(outSize);
  // A stream that takes more input than its output needs is padding out
  // its work, not carrying data.
  in.cap(inputBound(static_cast<std::size_t>(e.size)));
  uLong crc = crc32(0L, Z_NULL, 0);
  std::uint64_t produced = 0;
  for (;;) {
    if (zs.avail_in == 0 && in.more()) {
      if (budget.stopped()) return CopyFault::Stopped;
      auto [data, n] = in.next();
      if (!data) return CopyFault::Damaged;
      zs.next_in = data;
      zs.avail_in = static_cast<uInt>(n);
    }
    zs.next_out = out.get();
    zs.avail_out = static_cast<uInt>(std::min<std::uint64_t>(e.size - produced + 1, outSize));
    uInt before = zs.avail_out;
    int r = inflate(&zs, Z_NO_FLUSH);
    std::size_t got = before - zs.avail_out;
    if (produced + got > e.size) return CopyFault::Size;
    produced += got;
    crc = crc32(crc, out.get(), static_cast<uInt>(got));
    if (got > 0 && !sink(reinterpret_cast<const char*>(out.get()), got)) return CopyFault::Sink;
    if (r == Z_STREAM_END) break;
    if (r == Z_BUF_ERROR ? zs.avail_in == 0 && !in.more() : r != Z_OK) return CopyFault::Damaged;
  }
  if (produced != e.size) return CopyFault::Size;
  return crc == e.crc ? CopyFault::None : CopyFault::Crc;
}

}  // namespace

CopyFault copyEntry(const ReadAt& src, std::uint64_t archiveSize, const Entry& e, const Sink& sink, Budget& budget) {
  if (!budget.open()) return budget.stopped() ? CopyFault::Stopped : CopyFault::Budget;
  if (!budget.covers(e.size)) return CopyFault::Budget;
  budget.spend(e.size);
  if (e.flags & 1) return CopyFault::Encrypted;
  if (e.method != 0 && e.method != 8) return CopyFault::Method;
  unsigned char h[kLocalSize];
  if (!fits(e.localOffset, kLocalSize, archiveSize) || !readFull(src, e.localOffset, h, sizeof h) ||
      u32(h) != kLocalSig)
    return CopyFault::Header;
  const std::uint64_t at = e.localOffset + kLocalSize + u16(h + 26) + u16(h + 28);
  if (!fits(at, e.compressedSize, archiveSize)) return CopyFault::Header;
  EntryData in(src, at, e.compressedSize);
  if (e.method == 8) return copyDeflated(in, e, sink, budget);
  if (e.compressedSize != e.size) return CopyFault::Size;
  return copyStored(in, e, sink, budget);
}

}  // namespace zip
