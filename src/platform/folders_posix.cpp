// Status, listing and renaming of folders on Linux and macOS.
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "platform/posix.h"

#if defined(__linux__)
#include <sys/syscall.h>
#endif

namespace platform {

using posix::errorOf;
using posix::holdsNul;
using posix::nulInPath;

namespace {

unsigned kindOfMode(mode_t m) {
  if (S_ISDIR(m)) return kFolder;
  if (S_ISLNK(m)) return kLink;
  if (S_ISFIFO(m)) return kPipe;
  if (S_ISSOCK(m)) return kSocket;
  if (S_ISCHR(m) || S_ISBLK(m)) return kDevice;
  return 0;
}

Status statusOf(int rc, const struct stat& st) {
  Status s;
  if (rc != 0) {
    s.err = errorOf(errno);
    return s;
  }
  s.kind = kindOfMode(st.st_mode);
  s.size = static_cast<std::uint64_t>(st.st_size);
  s.mtime = static_cast<std::int64_t>(st.st_mtime);
  return s;
}

// The kind a listing tells by itself; false when it can't.
bool kindOfType(unsigned char type, unsigned& kind) {
  switch (type) {
    case DT_DIR: kind = kFolder; return true;
    case DT_LNK: kind = kLink; return true;
    case DT_REG: kind = 0; return true;
    case DT_FIFO: kind = kPipe; return true;
    case DT_SOCK: kind = kSocket; return true;
    case DT_CHR:
    case DT_BLK: kind = kDevice; return true;
    default: return false;
  }
}

}  // namespace

Status ownStatus(const std::string& path) {
  if (holdsNul(path)) return {nulInPath()};
  struct stat st;
  int rc = ::lstat(path.c_str(), &st);
  return statusOf(rc, st);
}

Status targetStatus(const std::string& path) {
  if (holdsNul(path)) return {nulInPath()};
  struct stat st;
  int rc = ::stat(path.c_str(), &st);
  return statusOf(rc, st);
}

Listing listFolder(const std::string& path) {
  Listing out;
  if (holdsNul(path)) return out.err = nulInPath(), out;
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    out.err = errorOf(errno);
    return out;
  }
  struct stat self;
  if (::fstat(fd, &self) == 0) {
    out.id[0] = static_cast<std::uint64_t>(self.st_dev);
    out.id[1] = static_cast<std::uint64_t>(self.st_ino);
  }
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    out.err = errorOf(errno);
    ::close(fd);
    return out;
  }
  for (;;) {
    errno = 0;
    struct dirent* d = ::readdir(dir);
    if (!d) {
      if (errno != 0) out.err = errorOf(errno);
      break;
    }
    if (std::strcmp(d->d_name, ".") == 0 || std::strcmp(d->d_name, "..") == 0) continue;
    Entry e;
    e.name = d->d_name;
    // Only file systems that leave the type out cost a status call.
    if (!kindOfType(d->d_type, e.kind)) {
      struct stat st;
      if (::fstatat(::dirfd(dir), d->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        e.kind = kindOfMode(st.st_mode);
      } else {
        e.err = errorOf(errno);
      }
    }
    out.entries.push_back(std::move(e));
  }
  ::closedir(dir);
  std::sort(out.entries.begin(), out.entries.end(),
            [](const Entry& a, const Entry& b) { return a.name < b.name; });
  return out;
}

Error moveFolder(const std::string& from, const std::string& to) {
  if (holdsNul(from) || holdsNul(to)) return nulInPath();
#if defined(__linux__) && defined(SYS_renameat2)
  // A plain rename() would silently replace an empty folder at `to`.
  constexpr unsigned kNoReplace = 1;  // RENAME_NOREPLACE
  if (::syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), kNoReplace) == 0) {
    return {};
  }
  if (errno != ENOSYS && errno != EINVAL) return errorOf(errno);
  // Kernel or file system without the flag: test, then rename.
#elif defined(__APPLE__)
  if (::renamex_np(from.c_str(), to.c_str(), RENAME_EXCL) == 0) return {};
  if (errno != ENOTSUP) return errorOf(errno);
#endif
  struct stat st;
  if (::lstat(to.c_str(), &st) == 0) return errorOf(EEXIST);
  if (::rename(from.c_str(), to.c_str()) != 0) return errorOf(errno);
  return {};
}

Error removeFolder(const std::string& path) {
  if (holdsNul(path)) return nulInPath();
  if (::rmdir(path.c_str()) != 0) return errorOf(errno);
  return {};
}

}  // namespace platform
