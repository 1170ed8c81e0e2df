// Status, listing and renaming of folders through the wide-character Win32
// file API.
#include <windows.h>

#include <algorithm>

#include "platform.h"
#include "win32.h"
#include "win_kind.h"

namespace platform {
namespace {
using win32::filePath;
using win32::Handle;
using win32::kShareAll;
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

// Whether the folder `name` inside the folder whose final path is `parent`
// resolves to that very place. Junctions and links carry their reparse
// point, but under Wine a Unix link looks like a plain folder and leads
// anywhere, back to its own folder included.
bool staysInside(const std::wstring& parent, const std::wstring& path, std::wstring_view name) {
  return win32::resolvesTo(parent, win32::finalPath(path), name);
}

constexpr int kRenameTries = 10;
constexpr DWORD kRenamePause = 100;  // ms

unsigned movedAway(unsigned kind) { return (kind & ~kFolder) | kLink; }

Status statusOf(const Attributes& a) {
  Status s;
  s.kind = kindOf(a.attrs, a.tag);
  s.size = a.size;
  s.mtime = win32::unixSeconds(a.written);
  return s;
}
}  // namespace

Status ownStatus(const std::string& path) {
  Status s;
  auto fp = filePath(path);
  if (!fp.ok) return s.err = win32::badPath(), s;
  Attributes a;
  if (!ownAttributes(fp.w, a, s.err)) return s;
  s = statusOf(a);
  // The name as its folder lists it (long, in its own case), and that
  // folder; a volume's root lists under no folder.
  WIN32_FIND_DATAW fd;
  const std::wstring w = withoutTrailingSeparator(fp.w);
  const std::size_t cut = w.find_last_of(L"\\/");
  if ((s.kind & kFolder) && cut != std::wstring::npos && findOne(w, fd) &&
      !win32::staysInItsFolder(w, win32::finalPath(w), fd.cFileName))
    s.kind = movedAway(s.kind);
  return s;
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
  // Before walking into a folder: it must be where its path says, inside
  // its own folder (under Wine a Unix link may look like a plain folder).
  // A folder so checked is never one the walk is in already, so the listing
  // needs no id here; the system's id costs a volume query under Wine.
  const std::wstring self = win32::finalPath(fp.w);
  {
    const std::wstring w = withoutTrailingSeparator(fp.w);
    const std::size_t cut = w.find_last_of(L"\\/");
    if (cut != std::wstring::npos && cut + 1 < w.size() &&
        !win32::staysInItsFolder(w, self, std::wstring_view(w).substr(cut + 1)))
      return l.err = win32::error(ERROR_CANT_RESOLVE_FILENAME), l;
  }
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
      unsigned kind = kindOf(fd.dwFileAttributes, tag);
      // Under Wine a Unix link carries the reparse flag without a tag that
      // says it leads elsewhere; a plain folder needs no look.
      if ((kind & kFolder) && (fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
          !staysInside(self, pattern.substr(0, pattern.size() - 1) + std::wstring(name), name))
        kind = movedAway(kind);
      l.entries.push_back({win32::narrow(name), kind, {}});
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

// Without MOVEFILE_REPLACE_EXISTING: a file that appeared at the target since
// the caller looked must not be lost to the rename. A folder that anyone
// holds open (Explorer, the indexer, a virus scanner, a scan or preview of
// this server) can't be renamed; such holds are short, so try again for
// about a second before giving up.
Error moveFolder(const std::string& from, const std::string& to) {
  auto a = filePath(from), b = filePath(to);
  if (!a.ok || !b.ok) return win32::badPath();
  for (int tries = 0;; ++tries) {
    if (MoveFileExW(a.w.c_str(), b.w.c_str(), 0)) return {};
    DWORD code = GetLastError();
    if ((code != ERROR_SHARING_VIOLATION && code != ERROR_ACCESS_DENIED) || tries == kRenameTries) return win32::error(code);
    Sleep(kRenamePause);
  }
}

Error removeFolder(const std::string& path) {
  auto fp = filePath(path);
  if (!fp.ok) return win32::badPath();
  DWORD attrs = GetFileAttributesW(fp.w.c_str());
  if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_READONLY))
    SetFileAttributesW(fp.w.c_str(), attrs & ~FILE_ATTRIBUTE_READONLY);
  if (!RemoveDirectoryW(fp.w.c_str())) return lastError();
  return {};
}

}  // namespace platform
