// Whole-file reading and writing and folder creation through the
// wide-character Win32 file API.
#include <windows.h>

#include <algorithm>

#include "platform.h"
#include "win32.h"

namespace platform {

using win32::filePath;
using win32::Handle;
using win32::kShareAll;
using win32::lastError;

namespace {

// Opens a file to read as readFile reads it: a disk file, and with
// Links::Refuse one that stays in its own folder.
Error openToRead(const std::string& path, Links links, Handle& f) {
  auto fp = filePath(path);
  if (!fp.ok) return win32::badPath();
  // Sharing everything lets a reader never block the state file's replacement.
  f.h = CreateFileW(fp.w.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (!f.ok()) return lastError();
  if (links == Links::Refuse) {
    const std::wstring& w = fp.w;
    const std::size_t cut = w.find_last_of(L"\\/");
    if (!win32::staysInItsFolder(w, win32::finalPathOf(f.h), std::wstring_view(w).substr(cut + 1))) {
      Error e = win32::error(ERROR_CANT_ACCESS_FILE);
      e.link = true;
      return e;
    }
  }
  // Under Wine a Unix link can lead to a device such as /dev/zero.
  if (GetFileType(f.h) != FILE_TYPE_DISK) return win32::error(ERROR_BAD_FILE_TYPE);
  return {};
}

}  // namespace

Contents readFile(const std::string& path, std::uint64_t limit, Links links) {
  Contents c;
  Handle f;
  if (Error e = openToRead(path, links, f)) return c.err = e, c;
  LARGE_INTEGER size;
  if (GetFileSizeEx(f.h, &size) && size.QuadPart > 0)
    c.bytes.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(size.QuadPart, limit)));
  std::string chunk(1 << 20, '\0');
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(f.h, chunk.data(), static_cast<DWORD>(chunk.size()), &got, nullptr)) {
      c.err = lastError();
      break;
    }
    if (got == 0) break;
    const std::uint64_t room = limit - c.bytes.size();
    if (got > room) {
      c.bytes.append(chunk.data(), static_cast<std::size_t>(room));
      c.err = win32::error(ERROR_FILE_TOO_LARGE);
      break;
    }
    c.bytes.append(chunk.data(), got);
  }
  return c;
}

Piece readFrom(const std::string& path, std::uint64_t offset, std::uint64_t limit) {
  Piece p;
  Handle f;
  if (Error e = openToRead(path, Links::Follow, f)) return p.err = e, p;
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(f.h, &info)) return p.err = lastError(), p;
  p.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  p.mtime = win32::unixSeconds(info.ftLastWriteTime);
  if (offset >= p.size) return p;
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(offset);
  if (!SetFilePointerEx(f.h, at, nullptr, FILE_BEGIN)) return p.err = lastError(), p;
  p.bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(p.size - offset, limit)));
  std::size_t have = 0;
  while (have < p.bytes.size()) {
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(p.bytes.size() - have, 1 << 20));
    if (!ReadFile(f.h, p.bytes.data() + have, want, &got, nullptr)) {
      p.err = lastError();
      break;
    }
    if (got == 0) break;
    have += got;
  }
  p.bytes.resize(have);
  return p;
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

Error copyFile(const std::string& from, const std::string& to, Links links) {
  Handle in;
  if (Error e = openToRead(from, links, in)) return e;
  auto fp = filePath(to);
  if (!fp.ok) return win32::badPath();
  Handle out;
  out.h = CreateFileW(fp.w.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (!out.ok()) return lastError();
  std::string chunk(1 << 20, '\0');
  for (;;) {
    DWORD got = 0, put = 0;
    bool ok = ReadFile(in.h, chunk.data(), static_cast<DWORD>(chunk.size()), &got, nullptr);
    if (ok && got == 0) return {};
    if (ok) ok = WriteFile(out.h, chunk.data(), got, &put, nullptr) && put == got;
    if (!ok) {
      Error e = lastError();
      CloseHandle(out.h);
      out.h = INVALID_HANDLE_VALUE;
      DeleteFileW(fp.w.c_str());
      return e;
    }
  }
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

// A read-only file is deleted too; a link to a folder and a junction are
// folders to the file API and go with RemoveDirectoryW.
Error removeFile(const std::string& path) {
  auto fp = filePath(path);
  if (!fp.ok) return win32::badPath();
  DWORD attrs = GetFileAttributesW(fp.w.c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES) {
    Error e = lastError();
    return e.notExist ? Error{} : e;
  }
  if (attrs & FILE_ATTRIBUTE_READONLY) SetFileAttributesW(fp.w.c_str(), attrs & ~FILE_ATTRIBUTE_READONLY);
  bool done = (attrs & FILE_ATTRIBUTE_DIRECTORY) ? RemoveDirectoryW(fp.w.c_str()) : DeleteFileW(fp.w.c_str());
  if (!done) return lastError();
  return {};
}

namespace {

// Wine looks for a name that isn't there yet by reading its whole folder
// (to match it ignoring letter case), so writing n new files into one folder
// cost n² there: 65,535 of them took about twenty minutes. Under Wine (Proton on
// a Steam Deck too) a new file is therefore created by its Unix name, in the
// \\?\unix\ form Wine gives for that, which it takes as it stands; the
// folder's Unix name is asked once for a run of files in it. Empty on
// Windows, or when Wine can't say.
std::wstring underWineByUnixName(const std::wstring& w) {
  using UnixName = char*(CDECL*)(LPCWSTR);
  static const auto unixName = reinterpret_cast<UnixName>(
      GetModuleHandleW(L"ntdll.dll") && GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version")
          ? GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")
          : nullptr);
  if (!unixName) return {};
  const std::size_t cut = w.find_last_of(L"\\/");
  if (cut == std::wstring::npos || cut + 1 == w.size()) return {};
  thread_local std::wstring lastFolder, lastUnix;
  const std::wstring folder = w.substr(0, cut);
  if (folder != lastFolder) {
    lastFolder.clear();
    char* u = unixName(folder.c_str());
    if (!u) return {};
    std::wstring wide = win32::widen(u);
    HeapFree(GetProcessHeap(), 0, u);
    std::replace(wide.begin(), wide.end(), L'/', L'\\');
    lastFolder = folder;
    lastUnix = L"\\\\?\\unix" + wide;
  }
  return lastUnix + w.substr(cut);
}

}  // namespace

FileReader::FileReader(const std::string& path, Links links) {
  Handle f;
  if ((err_ = openToRead(path, links, f))) return;
  handle_ = f.h;
  f.h = INVALID_HANDLE_VALUE;
}

FileReader::~FileReader() {
  if (handle_) CloseHandle(static_cast<HANDLE>(handle_));
}

long long FileReader::read(void* out, std::size_t n) {
  if (!handle_) return -1;
  DWORD got = 0;
  if (!ReadFile(static_cast<HANDLE>(handle_), out, static_cast<DWORD>(std::min<std::size_t>(n, 1u << 30)), &got, nullptr)) {
    err_ = lastError();
    return -1;
  }
  return got;
}

NewFile::NewFile(const std::string& path) {
  auto fp = filePath(path);
  if (!fp.ok) {
    err_ = win32::badPath();
    return;
  }
  HANDLE h = INVALID_HANDLE_VALUE;
  if (const std::wstring unix = underWineByUnixName(fp.w); !unix.empty())
    h = CreateFileW(unix.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (h == INVALID_HANDLE_VALUE)
    h = CreateFileW(fp.w.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    err_ = lastError();
    return;
  }
  handle_ = h;
}

NewFile::~NewFile() { close(); }

bool NewFile::write(const void* data, std::size_t n) {
  if (!handle_) return false;
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    DWORD put = 0;
    DWORD want = static_cast<DWORD>(std::min<std::size_t>(n, 1u << 30));
    if (!WriteFile(static_cast<HANDLE>(handle_), p, want, &put, nullptr) || put == 0) {
      err_ = lastError();
      return false;
    }
    p += put;
    n -= put;
  }
  return true;
}

Error NewFile::close() {
  if (!handle_) return err_;
  HANDLE h = static_cast<HANDLE>(handle_);
  handle_ = nullptr;
  if (!CloseHandle(h) && !err_) err_ = lastError();
  return err_;
}

}  // namespace platform
