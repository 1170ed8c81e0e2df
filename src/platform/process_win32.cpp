// Child processes through CreateProcessW: a program with its output captured,
// and the browser hand-off.
#include <windows.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform.h"
#include "win32.h"
#include "win_args.h"

namespace platform {
namespace {

// Requests run on threads of their own; a child started by another thread
// while our pipe's write end is inheritable would hold it open, and the read
// below would never see its end. (The handle list already prevents that
// where the system supports it.)
std::mutex spawnLock;

struct Handles {
  HANDLE read = nullptr, write = nullptr, nul = INVALID_HANDLE_VALUE;
  ~Handles() {
    if (read) CloseHandle(read);
    if (write) CloseHandle(write);
    if (nul != INVALID_HANDLE_VALUE) CloseHandle(nul);
  }
};
}  // namespace

RunResult run(const std::string& program, const std::vector<std::string>& args) {
  RunResult r;
  auto nul = [](const std::string& s) { return s.find('\0') != std::string::npos; };
  if (nul(program) || std::any_of(args.begin(), args.end(), nul)) return r.err = win32::badPath(), r;
  std::wstring app = win32::widen(program);
  std::wstring line = win32::widen(winargs::commandLine(program, args));
  Handles hs;
  PROCESS_INFORMATION pi{};
  {
    std::lock_guard<std::mutex> lock(spawnLock);
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    if (!CreatePipe(&hs.read, &hs.write, &inherit, 0)) return r.err = win32::lastError(), r;
    SetHandleInformation(hs.read, HANDLE_FLAG_INHERIT, 0);
    hs.nul = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                         OPEN_EXISTING, 0, nullptr);
    // Only these two handles go to the child, not the server's sockets.
    HANDLE only[2] = {hs.write, hs.nul};
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::vector<char> space(size);
    auto list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(space.data());
    bool limited = size > 0 && InitializeProcThreadAttributeList(list, 1, 0, &size);
    bool listed = limited && UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, only,
                                                       hs.nul == INVALID_HANDLE_VALUE ? sizeof(HANDLE) : sizeof only,
                                                       nullptr, nullptr);
    STARTUPINFOEXW si{};
    si.StartupInfo.cb = sizeof si;
    si.StartupInfo.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
    si.StartupInfo.wShowWindow = SW_HIDE;
    si.StartupInfo.hStdInput = hs.nul;
    si.StartupInfo.hStdOutput = hs.write;
    si.StartupInfo.hStdError = hs.nul;
    si.lpAttributeList = listed ? list : nullptr;
    // CREATE_NO_WINDOW: a console program started from this windowless
    // process would otherwise get a console window of its own.
    DWORD flags = CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT | (listed ? EXTENDED_STARTUPINFO_PRESENT : 0);
    BOOL started = CreateProcessW(app.c_str(), line.data(), nullptr, nullptr, TRUE, flags, nullptr, nullptr,
                                  &si.StartupInfo, &pi);
    DWORD code = GetLastError();
    if (limited) DeleteProcThreadAttributeList(list);
    CloseHandle(hs.write);
    hs.write = nullptr;
    if (!started) return r.err = win32::error(code), r;
  }
  CloseHandle(pi.hThread);
  char buf[65536];
  DWORD got = 0;
  while (ReadFile(hs.read, buf, sizeof buf, &got, nullptr) && got > 0) r.out.append(buf, got);
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD status = 0;
  if (!GetExitCodeProcess(pi.hProcess, &status)) r.err = win32::lastError();
  CloseHandle(pi.hProcess);
  r.status = static_cast<int>(status);
  if (!r.err && status != 0) r.err.message = "exit status " + std::to_string(status);
  return r;
}

Error startDetached(const std::string& program, const std::vector<std::string>& args, const std::string& folder) {
  auto nul = [](const std::string& s) { return s.find('\0') != std::string::npos; };
  if (nul(program) || nul(folder) || std::any_of(args.begin(), args.end(), nul)) return win32::badPath();
  std::wstring app = win32::widen(program), dir = win32::widen(folder);
  std::wstring line = win32::widen(winargs::commandLine(program, args));
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  // SMAPI is a console program: its window is the player's, in a process
  // group of its own so that nothing of this one reaches it. No handle of
  // this process is inherited.
  const DWORD flags = CREATE_NEW_CONSOLE | CREATE_NEW_PROCESS_GROUP | CREATE_UNICODE_ENVIRONMENT;
  if (!CreateProcessW(app.c_str(), line.data(), nullptr, nullptr, FALSE, flags, nullptr, dir.c_str(), &si, &pi))
    return win32::lastError();
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return {};
}

// Not hidden: rundll32 passes its own show state on to the browser it starts.
void openBrowser(const std::string& url) {
  std::string program = win32::systemProgram("rundll32.exe");
  std::wstring app = win32::widen(program);
  std::wstring line = win32::widen(winargs::commandLine(program, {"url.dll,FileProtocolHandler", url}));
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(app.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT, nullptr, nullptr,
                      &si, &pi))
    return;
  CloseHandle(pi.hThread);
  WaitForSingleObject(pi.hProcess, INFINITE);
  CloseHandle(pi.hProcess);
}

}  // namespace platform
