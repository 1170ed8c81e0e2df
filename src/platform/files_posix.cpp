// Whole-file reading and writing and folder creation on Linux and macOS.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "paths.h"
#include "platform/platform.h"
#include "platform/posix.h"

namespace platform {

using posix::errorOf;
using posix::holdsNul;
using posix::nulInPath;

Contents readFile(const std::string& path, std::uint64_t limit, Links links) {
  Contents out;
  if (holdsNul(path)) return out.err = nulInPath(), out;
  // A pipe named like a manifest would otherwise hold the request until
  // some writer came; regular files don't heed the flag.
  const int noLink = links == Links::Refuse ? O_NOFOLLOW : 0;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | noLink);
  if (fd < 0) {
    const int code = errno;
    out.err = errorOf(code);
    out.err.link = noLink != 0 && code == ELOOP;
    return out;
  }
  struct stat st;
  const int bad = ::fstat(fd, &st) != 0 ? errno : S_ISREG(st.st_mode) ? 0 : EINVAL;
  if (bad != 0) {
    out.err = errorOf(bad);
    ::close(fd);
    return out;
  }
  // Sized once from the status, so a big file is never copied while growing.
  out.bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(st.st_size, limit)));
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
      const std::size_t room = static_cast<std::size_t>(limit - have);
      const bool over = static_cast<std::size_t>(n) > room;
      if (over) n = static_cast<ssize_t>(room);
      out.bytes.resize(have);
      out.bytes.append(probe, static_cast<std::size_t>(n));
      if (over) {
        out.err = errorOf(EFBIG);
        have += static_cast<std::size_t>(n);
        break;
      }
      out.bytes.resize(out.bytes.capacity());
    }
    have += static_cast<std::size_t>(n);
  }
  out.bytes.resize(have);
  ::close(fd);
  return out;
}

Piece readFrom(const std::string& path, std::uint64_t offset, std::uint64_t limit) {
  Piece p;
  if (holdsNul(path)) return p.err = nulInPath(), p;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return p.err = errorOf(errno), p;
  struct stat st;
  const int bad = ::fstat(fd, &st) != 0 ? errno : S_ISREG(st.st_mode) ? 0 : EINVAL;
  if (bad != 0) {
    ::close(fd);
    return p.err = errorOf(bad), p;
  }
  p.size = static_cast<std::uint64_t>(st.st_size);
  p.mtime = st.st_mtime;
  if (offset < p.size) {
    p.bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(p.size - offset, limit)));
    std::size_t have = 0;
    while (have < p.bytes.size()) {
      ssize_t n = ::pread(fd, p.bytes.data() + have, p.bytes.size() - have, static_cast<off_t>(offset + have));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        p.err = errorOf(errno);
        break;
      }
      if (n == 0) break;
      have += static_cast<std::size_t>(n);
    }
    p.bytes.resize(have);
  }
  ::close(fd);
  return p;
}

Error writeFile(const std::string& path, std::string_view bytes, bool durable) {
  if (holdsNul(path)) return nulInPath();
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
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

Error copyFile(const std::string& from, const std::string& to, Links links) {
  if (holdsNul(from) || holdsNul(to)) return nulInPath();
  const int noLink = links == Links::Refuse ? O_NOFOLLOW : 0;
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | noLink);
  if (in < 0) {
    const int code = errno;
    Error e = errorOf(code);
    e.link = noLink != 0 && code == ELOOP;
    return e;
  }
  struct stat st;
  const int bad = ::fstat(in, &st) != 0 ? errno : S_ISREG(st.st_mode) ? 0 : EINVAL;
  if (bad != 0) {
    ::close(in);
    return errorOf(bad);
  }
  int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) {
    const int code = errno;
    ::close(in);
    return errorOf(code);
  }
  std::vector<char> buf(1 << 20);
  int code = 0;
  for (;;) {
    ssize_t n = ::read(in, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      code = n < 0 ? errno : 0;
      break;
    }
    for (const char* p = buf.data(); n > 0 && code == 0;) {
      ssize_t w = ::write(out, p, static_cast<std::size_t>(n));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) code = w < 0 ? errno : ENOSPC;
      else p += w, n -= w;
    }
    if (code != 0) break;
  }
  ::close(in);
  if (::close(out) != 0 && code == 0) code = errno;
  if (code == 0) return {};
  ::unlink(to.c_str());
  return errorOf(code);
}

Error replaceFile(const std::string& from, const std::string& to) {
  if (holdsNul(from) || holdsNul(to)) return nulInPath();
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
  if (holdsNul(path)) return nulInPath();
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? Error{} : errorOf(ENOTDIR);
  const std::string up = posixpath::parent(path);
  if (up != path && up != "." && up != "/") {
    if (Error e = makeFolders(up)) return e;
  }
  if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST) return errorOf(errno);
  return {};
}

Error removeFile(const std::string& path) {
  if (holdsNul(path)) return nulInPath();
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return errorOf(errno);
  return {};
}

FileReader::FileReader(const std::string& path, Links links) {
  if (holdsNul(path)) {
    err_ = nulInPath();
    return;
  }
  const int noLink = links == Links::Refuse ? O_NOFOLLOW : 0;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | noLink);
  if (fd < 0) {
    const int code = errno;
    err_ = errorOf(code);
    err_.link = noLink != 0 && code == ELOOP;
    return;
  }
  struct stat st;
  const int bad = ::fstat(fd, &st) != 0 ? errno : S_ISREG(st.st_mode) ? 0 : EINVAL;
  if (bad != 0) {
    err_ = errorOf(bad);
    ::close(fd);
    return;
  }
  handle_ = reinterpret_cast<void*>(static_cast<std::intptr_t>(fd) + 1);
}

FileReader::~FileReader() {
  if (handle_) ::close(static_cast<int>(reinterpret_cast<std::intptr_t>(handle_) - 1));
}

long long FileReader::read(void* out, std::size_t n) {
  if (!handle_) return -1;
  const int fd = static_cast<int>(reinterpret_cast<std::intptr_t>(handle_) - 1);
  for (;;) {
    ssize_t got = ::read(fd, out, n);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) err_ = errorOf(errno);
    return got;
  }
}

NewFile::NewFile(const std::string& path) {
  if (holdsNul(path)) {
    err_ = nulInPath();
    return;
  }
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
