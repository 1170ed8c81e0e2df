// Stands in for rundll32.exe: records its command line in the file
// RUNDLL32_RECORD names (else rundll32.args beside it), so that a test sees
// that the browser hand-off happened and with what, and ends at once.
#include "standin.h"

int wmain(int argc, wchar_t** argv) {
  standin::recordArgs(standin::fileFor(L"RUNDLL32_RECORD", L"rundll32.args"), argc, argv);
  return 0;
}
