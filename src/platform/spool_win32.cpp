// The spool file on Windows: a new file in the temporary folder opened with
// FILE_FLAG_DELETE_ON_CLOSE, so the system removes it when the handle
// closes, the process dying included.
#include <windows.h>

#include <cstdint>

#include "platform/platform.h"
#include "platform/win32.h"

namespace platform {
namespace {

OVERLAPPED at(std::uint64_t offset) {
  OVERLAPPED o{};
  o.Offset = static_cast<DWORD>(offset & 0xffffffffu);
  o.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return o;
}

constexpr DWORD kMaxIo = 1u << 30;

}  // namespace

SpoolFile::SpoolFile() {
  std::wstring folder = win32::widen(tempFolder());
  if (folder.empty()) return;
  if (folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
  static const wchar_t hex[] = L"0123456789abcdef";
  for (int attempt = 0; attempt < 8; ++attempt) {
    unsigned char r[8];
    if (secureRandom(r, sizeof r)) return;
    std::wstring name = folder + L"burrow-upload-";
    for (unsigned char b : r) {
      name += hex[b >> 4];
      name += hex[b & 15];
    }
    name += L".tmp";
    HANDLE h = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      handle_ = h;
      return;
    }
    if (GetLastError() != ERROR_FILE_EXISTS) return;
  }
}

SpoolFile::~SpoolFile() {
  if (handle_) CloseHandle(static_cast<HANDLE>(handle_));
}

bool SpoolFile::ok() const { return handle_ != nullptr; }

bool SpoolFile::append(const void* data, std::size_t n) {
  if (!handle_) return false;
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    DWORD chunk = n > kMaxIo ? kMaxIo : static_cast<DWORD>(n);
    OVERLAPPED o = at(size_);
    DWORD wrote = 0;
    if (!WriteFile(static_cast<HANDLE>(handle_), p, chunk, &wrote, &o) || wrote == 0) return false;
    p += wrote;
    n -= wrote;
    size_ += wrote;
  }
  return true;
}

long long SpoolFile::readAt(std::uint64_t offset, void* out, std::size_t n) {
  if (!handle_) return -1;
  char* p = static_cast<char*>(out);
  std::size_t got = 0;
  while (got < n) {
    std::size_t left = n - got;
    DWORD chunk = left > kMaxIo ? kMaxIo : static_cast<DWORD>(left);
    OVERLAPPED o = at(offset + got);
    DWORD read = 0;
    if (!ReadFile(static_cast<HANDLE>(handle_), p + got, chunk, &read, &o)) {
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      return -1;
    }
    if (read == 0) break;
    got += read;
  }
  return static_cast<long long>(got);
}

}  // namespace platform
