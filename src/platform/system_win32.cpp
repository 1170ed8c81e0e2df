// Process-wide services on Windows: environment, randomness, time, standard
// output, the default folders.
#include <windows.h>
#include <bcrypt.h>

#include <algorithm>

#include "platform.h"
#include "win32.h"

namespace platform {

std::string getEnv(const std::string& name) {
  std::wstring w = win32::widen(name);
  std::wstring value(256, L'\0');
  for (;;) {
    DWORD n = GetEnvironmentVariableW(w.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (n == 0) return {};
    if (n < value.size()) {
      value.resize(n);
      return win32::narrow(value);
    }
    value.resize(n);  // n counts the terminator when the buffer was short
  }
}

// The Windows heap already gives blocks of this size their own virtual
// allocation and releases it when they are freed.
void returnLargeBlocks() {}

Error secureRandom(unsigned char* out, std::size_t n) {
  while (n > 0) {
    ULONG part = static_cast<ULONG>(std::min<std::size_t>(n, 1u << 30));
    NTSTATUS st = BCryptGenRandom(nullptr, out, part, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
    if (st < 0) {
      Error e;
      e.code = static_cast<int>(st);
      e.message = "BCryptGenRandom failed, status " + std::to_string(static_cast<long>(st));
      return e;
    }
    out += part;
    n -= part;
  }
  return {};
}

std::int64_t now() {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  return win32::unixSeconds(ft);
}

// The zone's rules of the year in question, where the system has them.
LocalTime localTime(std::int64_t seconds) {
  std::int64_t ticks = seconds * 10000000LL + 116444736000000000LL;
  FILETIME ft{static_cast<DWORD>(ticks), static_cast<DWORD>(static_cast<std::uint64_t>(ticks) >> 32)};
  SYSTEMTIME utc, local;
  LocalTime t;
  if (!FileTimeToSystemTime(&ft, &utc)) return t;
  DYNAMIC_TIME_ZONE_INFORMATION zone;
  TIME_ZONE_INFORMATION year;
  bool done = GetDynamicTimeZoneInformation(&zone) != TIME_ZONE_ID_INVALID &&
              GetTimeZoneInformationForYear(utc.wYear, &zone, &year) &&
              SystemTimeToTzSpecificLocalTime(&year, &utc, &local);
  if (!done && !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) local = utc;
  t.year = local.wYear;
  t.month = local.wMonth;
  t.day = local.wDay;
  t.hour = local.wHour;
  t.minute = local.wMinute;
  t.second = local.wSecond;
  return t;
}

// Straight to the handle: no C runtime text mode can turn the line feed into
// CR LF. Started from the desktop there is no handle, and nothing to do.
void printLine(std::string_view text) {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (out == nullptr || out == INVALID_HANDLE_VALUE) return;
  std::string line(text);
  line += '\n';
  std::string_view rest = line;
  while (!rest.empty()) {
    DWORD put = 0;
    if (!WriteFile(out, rest.data(), static_cast<DWORD>(rest.size()), &put, nullptr) || put == 0) return;
    rest.remove_prefix(put);
  }
}

std::string tempFolder() {
  std::wstring w(MAX_PATH + 1, L'\0');
  for (;;) {
    DWORD n = GetTempPathW(static_cast<DWORD>(w.size()), w.data());
    if (n == 0) return ".";
    if (n < w.size()) {
      w.resize(n);
      break;
    }
    w.resize(n + 1);
  }
  while (w.size() > 1 && w.back() == L'\\' && w[w.size() - 2] != L':') w.pop_back();
  return win32::narrow(w);
}

// Relative: with LOCALAPPDATA or APPDATA unset, the working folder serves.
std::string defaultStateBase() { return ""; }
std::string defaultLogBase() { return ""; }

void exitNow(int status) {
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
  ExitProcess(static_cast<UINT>(status));
}

}  // namespace platform
