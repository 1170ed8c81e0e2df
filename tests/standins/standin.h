// Shared by the stand-ins: files beside the program, UTF-8 on disk.
#pragma once

#include <windows.h>

#include <string>

namespace standin {

inline std::string utf8(const std::wstring& w) {
  if (w.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string s(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
  return s;
}

// The program's own folder joined with a file name.
inline std::wstring beside(const wchar_t* name) {
  wchar_t buf[32768];
  DWORD n = GetModuleFileNameW(nullptr, buf, 32768);
  std::wstring p(buf, n);
  return p.substr(0, p.find_last_of(L"\\/") + 1) + name;
}

inline bool readAll(const std::wstring& path, std::string& out) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  char buf[65536];
  DWORD got = 0;
  while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got > 0) out.append(buf, got);
  CloseHandle(h);
  return true;
}

inline void writeAll(HANDLE h, const std::string& s) {
  std::size_t done = 0;
  while (done < s.size()) {
    DWORD put = 0;
    if (!WriteFile(h, s.data() + done, static_cast<DWORD>(s.size() - done), &put, nullptr) || put == 0) return;
    done += put;
  }
}

inline void writeFile(const std::wstring& path, const std::string& s) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  writeAll(h, s);
  CloseHandle(h);
}

inline std::wstring env(const wchar_t* name, bool& set) {
  wchar_t buf[32768];
  DWORD n = GetEnvironmentVariableW(name, buf, 32768);
  set = n > 0 || GetLastError() != ERROR_ENVVAR_NOT_FOUND;
  return std::wstring(buf, n < 32768 ? n : 0);
}

// A file named by the variable, else the one beside the program.
inline std::wstring fileFor(const wchar_t* var, const wchar_t* name) {
  bool set = false;
  std::wstring p = env(var, set);
  return set && !p.empty() ? p : beside(name);
}

// The raw command line, then the arguments as the C runtime parsed them, one
// a line: a test sees both the quoting and what it meant.
inline void recordArgs(const std::wstring& path, int argc, wchar_t** argv) {
  std::string text = utf8(GetCommandLineW()) + "\n";
  for (int i = 1; i < argc; ++i) text += utf8(argv[i]) + "\n";
  writeFile(path, text);
}

}  // namespace standin
