// Tasks on a few threads, with the C++ library's threads over POSIX's.
#include <atomic>
#include <thread>
#include <vector>

#include "platform.h"

namespace platform {

void forEachTask(std::size_t n, unsigned threads, const std::function<void(std::size_t)>& task) {
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i; (i = next.fetch_add(1)) < n;) task(i);
  };
  std::vector<std::thread> helpers;
  for (unsigned k = 1; k < threads && k < n; ++k) helpers.emplace_back(work);
  work();
  for (std::thread& t : helpers) t.join();
}

}  // namespace platform
