// Tasks in memory: one after another on the caller's thread, so that the
// calls a test fails come in the same order every run.
#include "platform.h"

namespace platform {

void forEachTask(std::size_t n, unsigned, const std::function<void(std::size_t)>& task) {
  for (std::size_t i = 0; i < n; ++i) task(i);
}

}  // namespace platform
