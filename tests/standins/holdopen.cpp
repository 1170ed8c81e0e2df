// Stands in for Explorer or a virus scanner holding a folder open: opens
// the folder or file argv[1] names without sharing its deletion, so that it
// can't be renamed, prints "held" and ends after argv[2] milliseconds.
#include <cwchar>

#include "standin.h"

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 2;
  HANDLE h = CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 1;
  standin::writeAll(GetStdHandle(STD_OUTPUT_HANDLE), "held\n");
  Sleep(static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 10)));
  CloseHandle(h);
  return 0;
}
