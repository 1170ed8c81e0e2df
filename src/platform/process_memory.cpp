// Programs "run" by the in-memory platform: each call is recorded and
// answered as the test said.
#include "platform/memory_world.h"

namespace platform {

RunResult run(const std::string& program, const std::vector<std::string>& args) {
  memory::Held h = memory::hold();
  h.w.runs.push_back({program, args});
  RunResult r;
  if (auto e = memory::failureOf(h.w, memory::Call::Run, program)) return r.err = *e, r;
  auto it = h.w.runAnswers.find(program);
  if (it == h.w.runAnswers.end()) return r.err = memory::missing(), r;
  return it->second;
}

Error startDetached(const std::string& program, const std::vector<std::string>& args, const std::string& folder) {
  memory::Held h = memory::hold();
  if (auto e = memory::failureOf(h.w, memory::Call::StartDetached, program)) return *e;
  h.w.runs.push_back({program, args, folder, true});
  return {};
}

void openBrowser(const std::string& url) { memory::hold().w.opened.push_back(url); }

}  // namespace platform
