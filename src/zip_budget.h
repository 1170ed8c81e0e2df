// The work one archive may cost, shared by every entry read from it.
//
// An archive is outside input: its directory can name one large entry tens
// of thousands of times (under one name or many, readable or not), and each
// read inflates it again. So whoever reads entries out of an archive makes
// one Budget for the whole archive and hands it to every zip::readEntry:
//   - `entries`: entries opened, whether or not they read, whatever their names;
//   - `bytes`: bytes produced in all (inflated, or copied for stored entries);
//   - `stop`: asked between pieces of work; true ends the work at once (for
//     an upload whose client has gone away).
// A read the budget can't cover fails as a damaged entry would. The defaults
// suit reading manifests: 100 entries of at most 256 KiB each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace zip {

struct Budget {
  std::uint64_t entries = 100;
  std::uint64_t bytes = 100 * 262144ULL;
  std::function<bool()> stop;

  bool stopped() const { return stop && stop(); }
  // Takes one entry; false when none is left or the work is to stop.
  bool open() {
    if (entries == 0 || stopped()) return false;
    --entries;
    return true;
  }
  // Whether n more bytes may be produced.
  bool covers(std::uint64_t n) const { return n <= bytes; }
  void spend(std::uint64_t n) { bytes -= n < bytes ? n : bytes; }
  bool spent() const { return entries == 0 || bytes == 0; }
};

}  // namespace zip
