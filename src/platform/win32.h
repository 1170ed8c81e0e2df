// What the Win32 files share: UTF-8 <-> UTF-16 at the API boundary, the
// system's message for an error code, the form of a path handed to the file
// API, an owned file handle and the place of the system's own programs.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "paths.h"
#include "platform.h"

namespace platform::win32 {

inline std::wstring widen(std::string_view s) {
  if (s.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
}

inline std::string narrow(std::wstring_view w) {
  if (w.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string s(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
  return s;
}

// US English first, so that the text is the same on every machine where it
// exists; else whatever the system has.
inline std::string message(DWORD code) {
  for (DWORD lang : {DWORD{0x409}, DWORD{0}}) {
    wchar_t* buf = nullptr;
    DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, code, lang, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
    if (n == 0 || buf == nullptr) continue;
    std::wstring text(buf, n);
    LocalFree(buf);
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n')) text.pop_back();
    if (!text.empty()) return narrow(text);
  }
  return "winapi error #" + std::to_string(code);
}

inline Error error(DWORD code) {
  Error e;
  e.code = static_cast<int>(code);
  e.notExist = code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND || code == ERROR_BAD_NETPATH;
  e.message = message(code);
  return e;
}

inline Error lastError() { return error(GetLastError()); }

// The path as the file API gets it. An absolute path is made full the way
// Win32 itself would (separators, "." and "..") and given the \\?\ form, so
// that Mods folders nested deeper than MAX_PATH still work. A NUL inside
// would cut the path short at the API and name another file, so such a path
// names nothing.
struct FilePath {
  std::wstring w;
  bool ok = true;
};

inline FilePath filePath(std::string_view path) {
  if (path.find('\0') != std::string_view::npos) return {{}, false};
  std::wstring w = widen(path);
  auto sep = [](wchar_t c) { return c == L'\\' || c == L'/'; };
  bool drive = w.size() >= 3 && w[1] == L':' && sep(w[2]);
  bool unc = w.size() >= 3 && sep(w[0]) && sep(w[1]) && w[2] != L'?' && w[2] != L'.';
  if (!drive && !unc) return {w, true};
  DWORD n = GetFullPathNameW(w.c_str(), 0, nullptr, nullptr);
  if (n == 0) return {w, true};
  std::wstring full(n, L'\0');
  n = GetFullPathNameW(w.c_str(), n, full.data(), nullptr);
  if (n == 0 || n >= full.size()) return {w, true};
  full.resize(n);
  // Device names (CON, NUL) come back as \\.\ paths and stay that way.
  if (full.rfind(L"\\\\", 0) == 0 && full.size() > 2 && (full[2] == L'.' || full[2] == L'?')) return {full, true};
  if (full.rfind(L"\\\\", 0) == 0) return {L"\\\\?\\UNC\\" + full.substr(2), true};
  return {L"\\\\?\\" + full, true};
}

inline Error badPath() { return error(ERROR_INVALID_NAME); }

// Seconds since 1970 from a FILETIME (100 ns steps since 1601).
inline std::int64_t unixSeconds(FILETIME ft) {
  std::int64_t t = (static_cast<std::int64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  t -= 116444736000000000LL;
  std::int64_t s = t / 10000000;
  if (t % 10000000 < 0) --s;
  return s;
}

// A file handle closed when it goes out of scope.
struct Handle {
  HANDLE h = INVALID_HANDLE_VALUE;
  ~Handle() {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
  bool ok() const { return h != INVALID_HANDLE_VALUE; }
};

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The path a handle's file resolves to, links and junctions followed, in the
// \\?\ form; empty when the system can't tell.
inline std::wstring finalPathOf(HANDLE h) {
  std::wstring out(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetFinalPathNameByHandleW(h, out.data(), static_cast<DWORD>(out.size()), FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0) return {};
    if (n < out.size()) return out.resize(n), out;
    out.resize(n);
  }
}

// Opens a file or folder only to ask about it.
inline HANDLE openForFinalPath(const std::wstring& w) {
  return CreateFileW(w.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                     nullptr);
}

inline std::wstring finalPath(const std::wstring& w) {
  Handle f;
  f.h = openForFinalPath(w);
  return f.ok() ? finalPathOf(f.h) : std::wstring();
}

// Paths equal but for letter case, as the file system compares names.
inline bool samePath(std::wstring_view a, std::wstring_view b) {
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

// Whether `got`, a final path, is the entry `name` of the folder whose final
// path is `parent`. When the system can't tell either path, the answer is
// yes: the attributes stand.
inline bool resolvesTo(const std::wstring& parent, const std::wstring& got, std::wstring_view name) {
  if (parent.empty() || got.empty()) return true;
  std::wstring want = parent;
  if (want.back() != L'\\') want += L'\\';
  want += name;
  return samePath(got, want);
}

// Whether the entry `name` of the folder that `w` (the file API's form of
// its path) names lies inside that folder, `got` being the entry's final
// path. Where no link is on the way the entry is where it was asked for, and
// the folder's own final path is not asked for.
inline bool staysInItsFolder(const std::wstring& w, const std::wstring& got, std::wstring_view name) {
  if (got.empty() || samePath(got, w)) return true;
  const std::size_t cut = w.find_last_of(L"\\/");
  return cut == std::wstring::npos || resolvesTo(finalPath(w.substr(0, cut + 1)), got, name);
}

// The full path of a program in the system folder.
inline std::string systemProgram(const char* name) {
  return native::join({getEnv("SystemRoot"), "System32", name});
}

}  // namespace platform::win32
