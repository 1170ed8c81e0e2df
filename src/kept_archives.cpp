#include "kept_archives.h"

#include <list>
#include <mutex>
#include <vector>

#include "sha256.h"

namespace {

struct Store {
  std::mutex lock;
  std::list<KeptArchive> kept;  // oldest first
  std::uint64_t bytes = 0;
};

Store& store() {
  static Store s;
  return s;
}

// The digest of a kept file's bytes, read back a piece at a time; empty
// when a read fails.
std::string digestOf(platform::SpoolFile& file) {
  Sha256 h;
  std::vector<char> buf(1 << 20);
  for (std::uint64_t at = 0; at < file.size();) {
    const long long got = file.readAt(at, buf.data(), buf.size());
    if (got <= 0) return "";
    h.add(buf.data(), static_cast<std::size_t>(got));
    at += static_cast<std::uint64_t>(got);
  }
  return h.hex();
}

}  // namespace

std::optional<KeptArchive> keepArchive(multipart::FilePart& part, std::uint64_t limit) {
  KeptArchive a;
  a.size = part.size;
  if (part.spool) {
    a.digest = digestOf(*part.spool);
    if (a.digest.empty()) return std::nullopt;
    a.file = std::move(part.spool);
  } else {
    auto copy = std::make_shared<platform::SpoolFile>();
    if (!copy->ok() || !copy->append(part.memory.data(), part.memory.size())) return std::nullopt;
    Sha256 h;
    h.add(part.memory.data(), part.memory.size());
    a.digest = h.hex();
    a.file = std::move(copy);
    std::string().swap(part.memory);
  }
  Store& s = store();
  std::lock_guard<std::mutex> one(s.lock);
  for (const KeptArchive& k : s.kept)
    if (k.digest == a.digest) return k;  // the same bytes again: the copy goes
  s.kept.push_back(a);
  s.bytes += a.size;
  while (s.bytes > limit && s.kept.size() > 1) {
    s.bytes -= s.kept.front().size;
    s.kept.pop_front();
  }
  return a;
}

std::optional<KeptArchive> keptArchive(const std::string& digest) {
  Store& s = store();
  std::lock_guard<std::mutex> one(s.lock);
  for (const KeptArchive& k : s.kept)
    if (k.digest == digest) return k;
  return std::nullopt;
}
