// Stands in for tasklist.exe, which prints nothing under Wine. Prints the
// text of TASKLIST_TEXT (else of the file TASKLIST_TEXT_FILE names, else of
// tasklist.out beside it) and ends with the status in TASKLIST_STATUS (else
// tasklist.status beside it; 0 without either), then the file TASKLIST_RUNNING
// names, while it stands (SMAPI's stand-in, smapi.exe, writes it while it
// runs). Its command line goes to TASKLIST_RECORD, else tasklist.args beside it.
#include <cstdlib>

#include "standin.h"

int wmain(int argc, wchar_t** argv) {
  standin::recordArgs(standin::fileFor(L"TASKLIST_RECORD", L"tasklist.args"), argc, argv);
  bool set = false;
  std::string out = standin::utf8(standin::env(L"TASKLIST_TEXT", set));
  if (!set) standin::readAll(standin::fileFor(L"TASKLIST_TEXT_FILE", L"tasklist.out"), out);
  const std::wstring running = standin::env(L"TASKLIST_RUNNING", set);
  if (set && !running.empty()) standin::readAll(running, out);
  standin::writeAll(GetStdHandle(STD_OUTPUT_HANDLE), out);
  std::string status = standin::utf8(standin::env(L"TASKLIST_STATUS", set));
  if (!set) standin::readAll(standin::beside(L"tasklist.status"), status);
  return std::atoi(status.c_str());
}
