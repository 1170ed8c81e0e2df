// Tasks on a few threads of the system's own, each started for the run.
#include <windows.h>

#include <atomic>
#include <vector>

#include "platform.h"

namespace platform {

namespace {

struct Run {
  std::atomic<std::size_t> next{0};
  std::size_t n = 0;
  const std::function<void(std::size_t)>* task = nullptr;
  void work() {
    for (std::size_t i; (i = next.fetch_add(1)) < n;) (*task)(i);
  }
};

DWORD WINAPI helper(void* run) {
  static_cast<Run*>(run)->work();
  return 0;
}

}  // namespace

void forEachTask(std::size_t n, unsigned threads, const std::function<void(std::size_t)>& task) {
  Run run;
  run.n = n;
  run.task = &task;
  std::vector<HANDLE> helpers;
  for (unsigned k = 1; k < threads && k < n; ++k) {
    // A thread that can't be had leaves its share to the others.
    if (HANDLE h = CreateThread(nullptr, 0, helper, &run, 0, nullptr)) helpers.push_back(h);
  }
  run.work();
  if (!helpers.empty()) WaitForMultipleObjects(static_cast<DWORD>(helpers.size()), helpers.data(), TRUE, INFINITE);
  for (HANDLE h : helpers) CloseHandle(h);
}

}  // namespace platform
