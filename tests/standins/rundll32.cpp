// Stands in for rundll32.exe: records its command line in the file
// RUNDLL32_RECORD names (else rundll32.args beside it), so that a test sees
// that the browser hand-off happened and with what, then waits the
// milliseconds RUNDLL32_SLEEP gives, as a slow hand-off would.
#include <cstdlib>

#include "standin.h"

int wmain(int argc, wchar_t** argv) {
  standin::recordArgs(standin::fileFor(L"RUNDLL32_RECORD", L"rundll32.args"), argc, argv);
  bool set = false;
  std::string ms = standin::utf8(standin::env(L"RUNDLL32_SLEEP", set));
  if (set) Sleep(static_cast<DWORD>(std::atoi(ms.c_str())));
  return 0;
}
