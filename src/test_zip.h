// Builds ZIP archives for the tests: stored or deflated entries, optional
// ZIP64 records, and the offsets needed to damage them on purpose.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testzip {

struct Member {
  std::string name;
  std::string data;
  int method = 8;               // 0 stored, 8 deflated, anything else as given
  std::uint16_t flags = 0;
  std::int64_t sizeDelta = 0;   // added to the recorded uncompressed size
  std::uint16_t madeBy = 45;    // version made by; 0x0300 | v names Unix
  std::uint32_t external = 0;   // external attributes (a Unix mode in the high half)
  std::string stored;           // stored bytes as given, instead of data's deflated form
  std::string extra;            // the directory record's extra fields, as given
  std::size_t dataOffset = 0;   // filled in: where the stored bytes begin
  std::size_t storedSize = 0;   // filled in
};

inline void put16(std::string& s, std::uint32_t v) {
  s += static_cast<char>(v & 0xff);
  s += static_cast<char>((v >> 8) & 0xff);
}
inline void put32(std::string& s, std::uint32_t v) {
  put16(s, v & 0xffff);
  put16(s, v >> 16);
}
inline void put64(std::string& s, std::uint64_t v) {
  put32(s, static_cast<std::uint32_t>(v));
  put32(s, static_cast<std::uint32_t>(v >> 32));
}

inline std::string deflateRaw(const std::string& in) {
  z_stream zs{};
  deflateInit2(&zs, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&zs, in.size()), '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  zs.avail_in = static_cast<uInt>(in.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

struct Options {
  bool zip64 = false;
  std::string comment;
  std::string prefix;  // bytes before the first local header
  long long count = -1;  // the end record's entry count, when not the true one
};

// What a member's two records share.
struct Record {
  std::string stored;
  std::uint32_t crc = 0;
  std::uint64_t size = 0, offset = 0;
};

inline void putLocal(std::string& out, Member& m, const Record& r) {
  out += "PK\x03\x04";
  put16(out, 20);
  put16(out, m.flags);
  put16(out, static_cast<std::uint32_t>(m.method));
  put32(out, 0);
  put32(out, r.crc);
  put32(out, static_cast<std::uint32_t>(r.stored.size()));
  put32(out, static_cast<std::uint32_t>(r.size));
  put16(out, static_cast<std::uint32_t>(m.name.size()));
  put16(out, 0);
  out += m.name;
  m.dataOffset = out.size();
  m.storedSize = r.stored.size();
  out += r.stored;
}

inline void putCentral(std::string& dir, const Member& m, const Record& r, bool zip64) {
  std::string extra = m.extra;
  if (zip64) {
    put16(extra, 1);
    put16(extra, 24);
    put64(extra, r.size);
    put64(extra, r.stored.size());
    put64(extra, r.offset);
  }
  dir += "PK\x01\x02";
  put16(dir, m.madeBy);
  put16(dir, 45);
  put16(dir, m.flags);
  put16(dir, static_cast<std::uint32_t>(m.method));
  put32(dir, 0);
  put32(dir, r.crc);
  put32(dir, zip64 ? 0xffffffffu : static_cast<std::uint32_t>(r.stored.size()));
  put32(dir, zip64 ? 0xffffffffu : static_cast<std::uint32_t>(r.size));
  put16(dir, static_cast<std::uint32_t>(m.name.size()));
  put16(dir, static_cast<std::uint32_t>(extra.size()));
  put16(dir, 0);
  put16(dir, 0);
  put16(dir, 0);
  put32(dir, m.external);
  put32(dir, zip64 ? 0xffffffffu : static_cast<std::uint32_t>(r.offset));
  dir += m.name;
  dir += extra;
}

// The end records after a directory of dirSize bytes at dirOffset.
inline void putEnd(std::string& out, std::uint64_t count, std::uint64_t dirSize, std::uint64_t dirOffset,
                   const Options& opt) {
  if (opt.zip64) {
    std::uint64_t end64 = out.size();
    out += "PK\x06\x06";
    put64(out, 44);
    put16(out, 45);
    put16(out, 45);
    put32(out, 0);
    put32(out, 0);
    put64(out, count);
    put64(out, count);
    put64(out, dirSize);
    put64(out, dirOffset);
    out += "PK\x06\x07";
    put32(out, 0);
    put64(out, end64);
    put32(out, 1);
  }
  out += "PK\x05\x06";
  put16(out, 0);
  put16(out, 0);
  put16(out, opt.zip64 ? 0xffff : static_cast<std::uint32_t>(count));
  put16(out, opt.zip64 ? 0xffff : static_cast<std::uint32_t>(count));
  put32(out, opt.zip64 ? 0xffffffffu : static_cast<std::uint32_t>(dirSize));
  put32(out, opt.zip64 ? 0xffffffffu : static_cast<std::uint32_t>(dirOffset));
  put16(out, static_cast<std::uint32_t>(opt.comment.size()));
  out += opt.comment;
}

inline std::string build(std::vector<Member>& members, const Options& opt = {}) {
  std::string out = opt.prefix, dir;
  for (Member& m : members) {
    Record r;
    r.stored = !m.stored.empty() ? m.stored : m.method == 8 ? deflateRaw(m.data) : m.data;
    r.crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(m.data.data()), static_cast<uInt>(m.data.size())));
    r.size = static_cast<std::uint64_t>(static_cast<std::int64_t>(m.data.size()) + m.sizeDelta);
    r.offset = out.size();
    putLocal(out, m, r);
    putCentral(dir, m, r, opt.zip64);
  }
  const std::uint64_t dirOffset = out.size();
  out += dir;
  putEnd(out, opt.count >= 0 ? static_cast<std::uint64_t>(opt.count) : members.size(), dir.size(), dirOffset, opt);
  return out;
}

inline std::string build(std::vector<Member>&& members, const Options& opt = {}) { return build(members, opt); }

}  // namespace testzip
