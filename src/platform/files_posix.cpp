// Whole-file reading and writing and folder creation on Linux and macOS.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "paths.h"
#include "platform/platform.h"
#include "platform/posix.h"

namespace platform {

using posix::errorOf;

Contents readFile(const std::string& path) {
  Contents out;
  // A pipe named like a manifest would otherwise hold the request until
  // some writer came; regular files don't heed the flag.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    out.err = errorOf(errno);
    return out;
  }
  // Sized once from the status, so a big file is never copied while growing.
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    out.bytes.resize(static_cast<std::size_t>(st.st_size));
  }
  std::size_t have = 0;
  for (;;) {
    char probe[4096];
    // Past the expected size, read into a small buffer first: a file that
    // didn't grow then costs no bigger allocation.
    const bool spare = have < out.bytes.size();
    ssize_t n = spare ? ::read(fd, out.bytes.data() + have, out.bytes.size() - have)
                      : ::read(fd, probe, sizeof probe);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      out.err = errorOf(errno);
      break;
    }
    if (n == 0) break;
    if (!spare) {
      out.bytes.resize(have);
      out.bytes.append(probe, static_cast<std::size_t>(n));
      out.bytes.resize(out.bytes.capacity());
    }
    have += static_cast<std::size_t>(n);
  }
  out.bytes.resize(have);
  ::close(fd);
  return out;
}

Error writeFile(const std::string& path, std::string_view bytes, bool durable) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return errorOf(errno);
  // A part written to a full disk would go on holding the room it took.
  auto failed = [&](int code, bool open) {
    if (open) ::close(fd);
    ::unlink(path.c_str());
    return errorOf(code);
  };
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failed(errno, true);
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  if (durable && ::fsync(fd) != 0) return failed(errno, true);
  if (::close(fd) != 0) return failed(errno, false);
  return {};
}

Error replaceFile(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return errorOf(errno);
  // The rename itself lives in the folder's entry; flush it too.
  int dir = ::open(posixpath::parent(to).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

Error makeFolders(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? Error{} : errorOf(ENOTDIR);
  const std::string up = posixpath::parent(path);
  if (up != path && up != "." && up != "/") {
    if (Error e = makeFolders(up)) return e;
  }
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return errorOf(errno);
  return {};
}

Error removeFile(const std::string& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return errorOf(errno);
  return {};
}

NewFile::NewFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    err_ = errorOf(errno);
    return;
  }
  handle_ = reinterpret_cast<void*>(static_cast<std::intptr_t>(fd) + 1);
}

NewFile::~NewFile() { close(); }

bool NewFile::write(const void* data, std::size_t n) {
  if (!handle_) return false;
  const int fd = static_cast<int>(reinterpret_cast<std::intptr_t>(handle_) - 1);
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      err_ = errorOf(w < 0 ? errno : ENOSPC);
      return false;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

Error NewFile::close() {
  if (!handle_) return err_;
  const int fd = static_cast<int>(reinterpret_cast<std::intptr_t>(handle_) - 1);
  handle_ = nullptr;
  if (::close(fd) != 0 && !err_) err_ = errorOf(errno);
  return err_;
}

}  // namespace platform
