// The spool "file" of the in-memory platform: a string of its own.
#include <cstring>
#include <string>

#include "platform/platform.h"

namespace platform {
namespace {

std::string& bytesOf(void* handle) { return *static_cast<std::string*>(handle); }

}  // namespace

SpoolFile::SpoolFile() : handle_(new std::string) {}

SpoolFile::~SpoolFile() { delete static_cast<std::string*>(handle_); }

bool SpoolFile::ok() const { return true; }

bool SpoolFile::append(const void* data, std::size_t n) {
  bytesOf(handle_).append(static_cast<const char*>(data), n);
  size_ += n;
  return true;
}

long long SpoolFile::readAt(std::uint64_t offset, void* out, std::size_t n) {
  const std::string& b = bytesOf(handle_);
  if (offset >= b.size()) return 0;
  std::size_t got = std::min<std::size_t>(n, b.size() - static_cast<std::size_t>(offset));
  std::memcpy(out, b.data() + offset, got);
  return static_cast<long long>(got);
}

}  // namespace platform
