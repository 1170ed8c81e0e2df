// Files and folders through the wide-character Win32 file API.
#include <windows.h>

#include <algorithm>

#include "platform.h"
#include "win32.h"
#include "win_kind.h"

namespace platform {
namespace {
using win32::filePath;
using win32::lastError;

using winkind::kindOf;
static_assert(winkind::kDirectory == FILE_ATTRIBUTE_DIRECTORY && winkind::kReparse == FILE_ATTRIBUTE_REPARSE_POINT);
static_assert(winkind::kSymlink == IO_REPARSE_TAG_SYMLINK && winkind::kMountPoint == IO_REPARSE_TAG_MOUNT_POINT &&
              winkind::kDedup == IO_REPARSE_TAG_DEDUP && winkind::kAfUnix == IO_REPARSE_TAG_AF_UNIX);

std::uint64_t joinSize(DWORD high, DWORD low) { return (static_cast<std::uint64_t>(high) << 32) | low; }

// FindFirstFileW names the entry itself only without a trailing separator.
std::wstring withoutTrailingSeparator(std::wstring w) {
  while (w.size() > 1 && (w.back() == L'\\' || w.back() == L'/') && w[w.size() - 2] != L':') w.pop_back();
  return w;
}

// The listing's own record of one entry: attributes, reparse tag, size, time.
bool findOne(const std::wstring& w, WIN32_FIND_DATAW& fd) {
  HANDLE h = FindFirstFileExW(withoutTrailingSeparator(w).c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch,
                              nullptr, 0);
  if (h == INVALID_HANDLE_VALUE) return false;
  FindClose(h);
  return true;
}

struct Attributes {
  DWORD attrs = 0;
  std::uint64_t size = 0;
  FILETIME written{};
  DWORD tag = 0;
};

// Attributes of the path itself. Files held open without sharing (the page
// file) refuse GetFileAttributesExW but still show up in a listing.
bool ownAttributes(const std::wstring& w, Attributes& a, Error& err) {
  WIN32_FILE_ATTRIBUTE_DATA d;
  WIN32_FIND_DATAW fd;
  if (GetFileAttributesExW(w.c_str(), GetFileExInfoStandard, &d)) {
    a = {d.dwFileAttributes, joinSize(d.nFileSizeHigh, d.nFileSizeLow), d.ftLastWriteTime, 0};
    if (!(a.attrs & FILE_ATTRIBUTE_REPARSE_POINT)) return true;
    if (!findOne(w, fd)) {
      err = lastError();
      return false;
    }
    a.tag = fd.dwReserved0;
    return true;
  }
  DWORD code = GetLastError();
  if (code != ERROR_SHARING_VIOLATION || !findOne(w, fd)) {
    err = win32::error(code);
    return false;
  }
  a = {fd.dwFileAttributes, joinSize(fd.nFileSizeHigh, fd.nFileSizeLow), fd.ftLastWriteTime,
       (fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? fd.dwReserved0 : 0};
  return true;
}

Status statusOf(const Attributes& a) {
  Status s;
  s.kind = kindOf(a.attrs, a.tag);
  s.size = a.size;
  s.mtime = win32::unixSeconds(a.written);
  return s;
}

struct Handle {
  HANDLE h = INVALID_HANDLE_VALUE;
  ~Handle() {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
  bool ok() const { return h != INVALID_HANDLE_VALUE; }
};

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
}  // namespace

Status ownStatus(const std::string& path) {
  Status s;
  auto fp = filePath(path);
  if (!fp.ok) return s.err = win32::badPath(), s;
  Attributes a;
  if (!ownAttributes(fp.w, a, s.err)) return s;
  return statusOf(a);
}

Status targetStatus(const std::string& path) {
  Status s;
  auto fp = filePath(path);
  if (!fp.ok) return s.err = win32::badPath(), s;
  Attributes a;
  if (!ownAttributes(fp.w, a, s.err)) return s;
  if (!(a.attrs & FILE_ATTRIBUTE_REPARSE_POINT)) return statusOf(a);
  // Opening without FILE_FLAG_OPEN_REPARSE_POINT follows the links to the end.
  Handle f;
  f.h = CreateFileW(fp.w.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                    nullptr);
  BY_HANDLE_FILE_INFORMATION info;
  if (!f.ok() || !GetFileInformationByHandle(f.h, &info)) return s.err = lastError(), s;
  a = {info.dwFileAttributes, joinSize(info.nFileSizeHigh, info.nFileSizeLow), info.ftLastWriteTime, 0};
  FILE_ATTRIBUTE_TAG_INFO tag;
  if ((a.attrs & FILE_ATTRIBUTE_REPARSE_POINT) && GetFileInformationByHandleEx(f.h, FileAttributeTagInfo, &tag, sizeof tag))
    a.tag = tag.ReparseTag;
  return statusOf(a);
}

Listing listFolder(const std::string& path) {
  Listing l;
  auto fp = filePath(path);
  if (!fp.ok) return l.err = win32::badPath(), l;
  std::wstring pattern = fp.w;
  if (pattern.empty() || (pattern.back() != L'\\' && pattern.back() != L'/' && pattern.back() != L':')) pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch, nullptr,
                              FIND_FIRST_EX_LARGE_FETCH);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD code = GetLastError();
    // The root of an empty volume has no "." entry to find.
    DWORD attrs = GetFileAttributesW(fp.w.c_str());
    if (code == ERROR_FILE_NOT_FOUND && attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY)) return l;
    l.err = win32::error(code);
    return l;
  }
  for (;;) {
    std::wstring_view name = fd.cFileName;
    if (name != L"." && name != L"..") {
      DWORD tag = (fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ? fd.dwReserved0 : 0;
      l.entries.push_back({win32::narrow(name), kindOf(fd.dwFileAttributes, tag), {}});
    }
    if (!FindNextFileW(h, &fd)) {
      DWORD code = GetLastError();
      if (code != ERROR_NO_MORE_FILES) l.err = win32::error(code);
      break;
    }
  }
  FindClose(h);
  std::sort(l.entries.begin(), l.entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
  return l;
}

Contents readFile(const std::string& path) {
  Contents c;
  auto fp = filePath(path);
  if (!fp.ok) return c.err = win32::badPath(), c;
  // Sharing everything lets a reader never block the state file's replacement.
  Handle f;
  f.h = CreateFileW(fp.w.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (!f.ok()) return c.err = lastError(), c;
  LARGE_INTEGER size;
  if (GetFileSizeEx(f.h, &size) && size.QuadPart > 0 && size.QuadPart < (1LL << 30))
    c.bytes.reserve(static_cast<std::size_t>(size.QuadPart));
  std::string chunk(1 << 20, '\0');
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(f.h, chunk.data(), static_cast<DWORD>(chunk.size()), &got, nullptr)) {
      c.err = lastError();
      break;
    }
    if (got == 0) break;
    c.bytes.append(chunk.data(), got);
  }
  return c;
}

Error writeFile(const std::string& path, std::string_view bytes, bool durable) {
  auto fp = filePath(path);
  if (!fp.ok) return win32::badPath();
  Handle f;
  f.h = CreateFileW(fp.w.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (!f.ok()) return lastError();
  // A part written to a full disk would go on holding the room it took.
  auto failed = [&] {
    Error e = lastError();
    CloseHandle(f.h);
    f.h = INVALID_HANDLE_VALUE;
    DeleteFileW(fp.w.c_str());
    return e;
  };
  while (!bytes.empty()) {
    DWORD put = 0;
    DWORD n = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    if (!WriteFile(f.h, bytes.data(), n, &put, nullptr)) return failed();
    bytes.remove_prefix(put);
  }
  if (durable && !FlushFileBuffers(f.h)) return failed();
  return {};
}

// A file that is open, even for a moment by a reader (another request, a
// virus scanner), can't be replaced; such a hold is short, so try again for a
// while before giving up.
Error replaceFile(const std::string& from, const std::string& to) {
  auto a = filePath(from), b = filePath(to);
  if (!a.ok || !b.ok) return win32::badPath();
  for (int tries = 0;; ++tries) {
    if (MoveFileExW(a.w.c_str(), b.w.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return {};
    DWORD code = GetLastError();
    if ((code != ERROR_ACCESS_DENIED && code != ERROR_SHARING_VIOLATION) || tries == 200) return win32::error(code);
    Sleep(tries < 20 ? 1 : 10);
  }
}

// Without MOVEFILE_REPLACE_EXISTING: a file that appeared at the target since
// the caller looked must not be lost to the rename.
Error moveFolder(const std::string& from, const std::string& to) {
  auto a = filePath(from), b = filePath(to);
  if (!a.ok || !b.ok) return win32::badPath();
  if (!MoveFileExW(a.w.c_str(), b.w.c_str(), 0)) return lastError();
  return {};
}

void removeFile(const std::string& path) {
  auto fp = filePath(path);
  if (fp.ok) DeleteFileW(fp.w.c_str());
}

Error makeFolders(const std::string& path) {
  if (path.empty()) return win32::error(ERROR_PATH_NOT_FOUND);
  auto fp = filePath(path);
  if (!fp.ok) return win32::badPath();
  if (CreateDirectoryW(fp.w.c_str(), nullptr)) return {};
  DWORD code = GetLastError();
  if (code == ERROR_ALREADY_EXISTS || code == ERROR_ACCESS_DENIED) {
    // An existing folder is success; drive roots answer access denied.
    DWORD attrs = GetFileAttributesW(fp.w.c_str());
    if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY)) return {};
    return win32::error(code);
  }
  if (code != ERROR_PATH_NOT_FOUND) return win32::error(code);
  // Make the parent first: the text before the last separator, when there is
  // one that isn't part of the volume.
  std::size_t end = path.find_last_not_of("\\/");
  if (end == std::string::npos) return win32::error(code);
  std::size_t cut = path.find_last_of("\\/", end);
  if (cut == std::string::npos || cut == 0 || (cut == 2 && path[1] == ':')) return win32::error(code);
  std::string up = path.substr(0, path.find_last_not_of("\\/", cut) + 1);
  if (up.empty() || up == path || (up.size() == 2 && up[1] == ':')) return win32::error(code);
  if (Error e = makeFolders(up)) return e;
  if (CreateDirectoryW(fp.w.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) return {};
  return lastError();
}

}  // namespace platform
