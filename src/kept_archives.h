// The archives the page uploaded, kept so that its later dry runs and its
// install name them instead of sending them again: each in a temporary file
// of its own (which the system removes however the process ends), by the
// SHA-256 of its bytes, at most kKeptLimit bytes in all, the oldest let go
// first. An archive in use stays readable until its request is done.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "multipart.h"
#include "platform/platform.h"

constexpr std::uint64_t kKeptLimit = 2147483648ULL;

struct KeptArchive {
  std::string digest;  // 64 lower-case hex digits
  std::shared_ptr<platform::SpoolFile> file;
  std::uint64_t size = 0;

  // As zip::ReadAt.
  long long readAt(std::uint64_t at, void* out, std::size_t n) const { return file->readAt(at, out, n); }
};

// Keeps the uploaded part (its temporary file, or a copy of it in one) and
// gives it as kept, the oldest let go while all of them hold more than
// limit; none when no temporary file could be had, the part then as it was.
std::optional<KeptArchive> keepArchive(multipart::FilePart& part, std::uint64_t limit = kKeptLimit);

// The archive kept under the digest, or none when there is none (any more).
std::optional<KeptArchive> keptArchive(const std::string& digest);
