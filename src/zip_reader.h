// A small ZIP reader that reads an archive where it lies, through a
// read-at-offset function: the central directory (ZIP64 included), and
// stored or deflated entries with their CRC-32 checked. It never writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "zip_budget.h"

namespace zip {

// Reads up to n bytes at offset into out: the count read (short only at the
// end), or -1 on failure.
using ReadAt = std::function<long long(std::uint64_t offset, void* out, std::size_t n)>;

// src read through a window of the bytes after the last read that needed
// the source: for reads that mostly move forward, as an archive's entries
// are read in order, one read of the source serves many small entries (a
// kept upload is a file, and each read of it a system call). Reads as
// long as the window go to the source directly.
ReadAt readAhead(ReadAt src, std::uint64_t size, std::size_t window = 1 << 20);

// Where the central directory lies, as the end records tell it.
struct Directory {
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  std::uint64_t count = 0;
};

// One central directory record.
struct Entry {
  // The name in UTF-8, read as the tool that wrote it meant it: UTF-8 when
  // the record says so; else the Info-ZIP Unicode Path field made for this
  // very name; else bytes that are valid UTF-8 as such (macOS, Info-ZIP);
  // else the Chinese Windows code page (GBK, 936) on every system, so that
  // an archive gives the same names everywhere; else code page 437.
  std::string name;
  bool nameRead = true;  // false when no step reads it; name then holds the bytes as stored
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint32_t crc = 0;
  std::uint64_t compressedSize = 0;
  std::uint64_t size = 0;
  std::uint64_t localOffset = 0;
  std::uint16_t madeBy = 0;     // version made by: the high byte names the system
  std::uint32_t external = 0;   // external attributes (Unix mode in the high half)
};

// Whether the record stands for a symbolic link (an archive made on Unix
// with the link type in its mode).
bool isLink(const Entry& e);

// The refusal for an upload openArchive can't open when its bytes tell
// why: a RAR or 7z archive, by its first bytes; a ZIP archive cut short (a
// download that never finished: it begins as a ZIP archive does and has no
// end record). "" for anything else.
std::string otherArchive(const ReadAt& src, std::uint64_t archiveSize);

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or
// values past U+10FFFF).
bool validUtf8(std::string_view s);

// Finds the end records and checks that every directory record parses and
// lies inside the archive. The records are counted through the directory's
// size: a count in the end record that says fewer is taken only when it is
// what a 16-bit count wraps or saturates to (a writer without ZIP64).
// Nothing when the bytes are not a ZIP archive or the count can't be
// explained.
std::optional<Directory> openArchive(const ReadAt& src, std::uint64_t archiveSize);

// Calls each for the records in directory order; stops early when each
// answers false. False when a record can't be read (openArchive checked them
// once, so only a failing source gets here).
bool forEachEntry(const ReadAt& src, const Directory& dir,
                  const std::function<bool(const Entry&)>& each);

// The entry's content, decompressed, at most limit bytes. An entry that fits
// within limit is read to its end and its size and CRC-32 must match; a
// longer one is cut at limit. Nothing when the entry can't be opened (other
// method, encrypted, bad local header), its data is damaged, or the budget
// doesn't cover it; every call takes one of the budget's entries.
std::optional<std::string> readEntry(const ReadAt& src, std::uint64_t archiveSize,
                                     const Entry& entry, std::size_t limit, Budget& budget);

// Hands the entry's whole content, decompressed, to sink piece by piece.
// Never more bytes than the record declares; the size and CRC-32 must match
// at the end. Takes one of the budget's entries and the declared size of its
// bytes. Fails with one of the reasons of CopyFault.
enum class CopyFault {
  None,
  Method,     // a compression method other than stored and deflate
  Encrypted,
  Header,     // the local header can't be read, or the data lies past the end
  Damaged,    // the data can't be read or inflated
  Size,       // more or less data than the record declares
  Crc,
  Budget,     // the budget doesn't cover it
  Stopped,    // the budget asked to stop
  Sink,       // the sink answered false
};
using Sink = std::function<bool(const char* data, std::size_t n)>;
[[nodiscard]] CopyFault copyEntry(const ReadAt& src, std::uint64_t archiveSize, const Entry& entry, const Sink& sink,
                                  Budget& budget);

}  // namespace zip
