// The spool file on Linux and macOS: created in the temporary folder and
// unlinked at once, so that nothing is left behind however the request or
// the process ends; the open descriptor keeps the data until it is closed.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/platform.h"

namespace platform {
namespace {

// handle_ holds the descriptor plus one, so that null means none.
int fdOf(void* handle) { return static_cast<int>(reinterpret_cast<std::intptr_t>(handle)) - 1; }

}  // namespace

SpoolFile::SpoolFile() {
  std::string folder = tempFolder();
  if (folder.empty()) folder = "/tmp";
  if (folder.back() != '/') folder += '/';
  std::string name = folder + "burrow-upload-XXXXXX";
  int fd = ::mkstemp(name.data());
  if (fd < 0) return;
  ::unlink(name.c_str());
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  handle_ = reinterpret_cast<void*>(static_cast<std::intptr_t>(fd) + 1);
}

SpoolFile::~SpoolFile() {
  if (handle_) ::close(fdOf(handle_));
}

bool SpoolFile::ok() const { return handle_ != nullptr; }

bool SpoolFile::append(const void* data, std::size_t n) {
  if (!handle_) return false;
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    ssize_t w = ::pwrite(fdOf(handle_), p, n, static_cast<off_t>(size_));
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
    size_ += static_cast<std::uint64_t>(w);
  }
  return true;
}

long long SpoolFile::readAt(std::uint64_t offset, void* out, std::size_t n) {
  if (!handle_) return -1;
  char* p = static_cast<char*>(out);
  std::size_t got = 0;
  while (got < n) {
    ssize_t r = ::pread(fdOf(handle_), p + got, n - got, static_cast<off_t>(offset + got));
    if (r < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  return static_cast<long long>(got);
}

}  // namespace platform
