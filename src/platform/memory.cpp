// The in-memory platform's world and the controls tests use on it.
#include <new>
#include <utility>

#include "paths.h"
#include "platform/memory_world.h"

namespace platform::memory {

namespace {

std::recursive_mutex worldLock;
World theWorld;

void addNode(World& w, const std::string& path, Node node) {
  const std::string key = native::clean(path);
  for (std::string up = native::parent(key); !w.tree.count(up); up = native::parent(up)) {
    w.tree[up].kind = kFolder;
    if (native::parent(up) == up) break;
  }
  w.tree[key] = std::move(node);
}

}  // namespace

Held hold() { return {std::unique_lock(worldLock), theWorld}; }

std::optional<Error> failureOf(const World& w, Call call, const std::string& path) {
  // As on the systems: a path holding a NUL names nothing.
  if (path.find('\0') != std::string::npos) return errorOf(22, "Invalid argument");
  for (const Failure& f : w.failures)
    if (f.call == call && (f.path.empty() || native::clean(f.path) == native::clean(path))) return f.err;
  return std::nullopt;
}

std::optional<Error> changeFailureOf(World& w, Call call, const std::string& path) {
  ++w.changing;
  if (w.after == After::Throw && w.changing == w.failAt) {
    w.failAt = 0;
    throw std::bad_alloc();
  }
  if (w.failAt != 0 && (w.changing == w.failAt || (w.after == After::Stop && w.changing > w.failAt))) return w.nthErr;
  return failureOf(w, call, path);
}

const Node* follow(const World& w, std::string key) {
  for (int hops = 0; hops < 40; ++hops) {
    auto it = w.tree.find(key);
    if (it == w.tree.end()) return nullptr;
    if (!(it->second.kind & kLink)) return &it->second;
    key = native::clean(it->second.target);
  }
  return nullptr;
}

Error errorOf(int code, const char* text) { return Error{code, false, text}; }
Error missing() { return Error{2, true, "No such file or directory"}; }
Error ioError() { return errorOf(5, "Input/output error"); }

void reset(Rules rules) {
  Held h = hold();
  h.w = World{};
  h.w.rules = rules;
}

Rules rules() { return hold().w.rules; }

void addFolder(const std::string& path) {
  Held h = hold();
  Node n;
  n.kind = kFolder;
  addNode(h.w, path, std::move(n));
}

void addFile(const std::string& path, std::string bytes, std::int64_t mtime) {
  Held h = hold();
  Node n;
  n.bytes = std::move(bytes);
  n.mtime = mtime;
  addNode(h.w, path, std::move(n));
}

void addLink(const std::string& path, const std::string& target) {
  Held h = hold();
  Node n;
  n.kind = kLink;
  n.target = target;
  addNode(h.w, path, std::move(n));
}

bool exists(const std::string& path) { return hold().w.tree.count(native::clean(path)) > 0; }

std::string bytesOf(const std::string& path) {
  Held h = hold();
  auto it = h.w.tree.find(native::clean(path));
  return it == h.w.tree.end() ? "" : it->second.bytes;
}

std::vector<std::string> paths() {
  Held h = hold();
  std::vector<std::string> out;
  for (const auto& [k, n] : h.w.tree) out.push_back(k);
  return out;
}

void fail(Call call, const std::string& path, Error err) { hold().w.failures.push_back({call, path, std::move(err)}); }
void failNth(std::size_t n, After after, Error err) {
  Held h = hold();
  h.w.failAt = n == 0 ? 0 : h.w.changing + n;
  h.w.after = after;
  h.w.nthErr = std::move(err);
}
std::size_t changingCalls() { return hold().w.changing; }
void clearFailures() {
  Held h = hold();
  h.w.failures.clear();
  h.w.failAt = 0;
}
void setEnv(const std::string& name, const std::string& value) { hold().w.env[name] = value; }
void setModsCandidates(std::vector<std::string> candidates) { hold().w.candidates = std::move(candidates); }
void setRunning(std::string text) { hold().w.running = std::move(text); }
void answerRun(const std::string& program, RunResult result) { hold().w.runAnswers[program] = std::move(result); }
std::vector<RunCall> runs() { return hold().w.runs; }
std::vector<std::string> openedUrls() { return hold().w.opened; }
std::vector<std::string> printedLines() { return hold().w.printed; }
void setNow(std::int64_t seconds) { hold().w.now = seconds; }
void setZoneMinutes(int minutes) { hold().w.zoneMinutes = minutes; }

}  // namespace platform::memory
