// Stands in for SMAPI's launcher, StardewModdingAPI.exe, in the tests of
// "开始游戏" under Wine: while it runs, the line of TASKLIST_TEXT_RUNNING
// stands in the file TASKLIST_RUNNING, which tasklist's stand-in prints too,
// so that the server sees the game running; it records its working folder
// in STANDIN_SMAPI_CWD; writes the lines of the file STANDIN_SMAPI_LINES
// into the log STANDIN_SMAPI_LOG one at a time (STANDIN_SMAPI_DELAY_MS
// apart, 300 by default), as SMAPI writes its log while the game runs; while
// the file STANDIN_SMAPI_CRASH names stands, leaves the log's copy
// SMAPI-crash.txt beside it at the end, as SMAPI does after a crash.
#include <cstdlib>

#include "standin.h"

int wmain(int, wchar_t**) {
  bool set = false;
  const std::wstring running = standin::env(L"TASKLIST_RUNNING", set);
  if (set) standin::writeFile(running, "\"StardewModdingAPI.exe\",\"4242\",\"Console\",\"1\",\"90,112 K\"\r\n");
  wchar_t cwd[32768];
  DWORD n = GetCurrentDirectoryW(32768, cwd);
  standin::writeFile(standin::env(L"STANDIN_SMAPI_CWD", set), standin::utf8(std::wstring(cwd, n)) + "\n");
  const std::wstring log = standin::env(L"STANDIN_SMAPI_LOG", set);
  std::string lines;
  standin::readAll(standin::env(L"STANDIN_SMAPI_LINES", set), lines);
  const std::string delayText = standin::utf8(standin::env(L"STANDIN_SMAPI_DELAY_MS", set));
  const DWORD delay = set && !delayText.empty() ? static_cast<DWORD>(std::atoi(delayText.c_str())) : 300;
  HANDLE h = CreateFileW(log.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         CREATE_ALWAYS, 0, nullptr);
  std::size_t at = 0;
  while (h != INVALID_HANDLE_VALUE && at < lines.size()) {
    std::size_t end = lines.find('\n', at);
    end = end == std::string::npos ? lines.size() : end + 1;
    standin::writeAll(h, lines.substr(at, end - at));
    FlushFileBuffers(h);
    at = end;
    Sleep(delay);
  }
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  const std::wstring crash = standin::env(L"STANDIN_SMAPI_CRASH", set);
  if (set && !crash.empty() && GetFileAttributesW(crash.c_str()) != INVALID_FILE_ATTRIBUTES) {
    std::string text;
    standin::readAll(log, text);
    standin::writeFile(log.substr(0, log.find_last_of(L"\\/") + 1) + L"SMAPI-crash.txt", text);
  }
  if (!running.empty()) DeleteFileW(running.c_str());
  return 0;
}
