// Process-wide services on Linux and macOS: environment, randomness, time,
// standard output, the default folders.
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/platform.h"
#include "platform/posix.h"

#if defined(__linux__)
#include <sys/random.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform {

void returnLargeBlocks() {
#if defined(__GLIBC__)
  // glibc raises its mmap threshold after each large free, up to 32 MiB, and
  // then keeps the blocks below it in the freeing thread's arena; each
  // connection has a thread of its own, so a few large answers would stay
  // resident once per arena. A fixed threshold keeps every block over 1 MiB
  // a mapping of its own, unmapped when freed.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
}

std::string getEnv(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  return v ? v : "";
}

Error secureRandom(unsigned char* out, std::size_t n) {
  std::size_t got = 0;
  while (got < n) {
#if defined(__linux__)
    ssize_t r = getrandom(out + got, n - got, 0);
#else
    ssize_t r = getentropy(out + got, n - got > 256 ? 256 : n - got) == 0
                    ? static_cast<ssize_t>(n - got > 256 ? 256 : n - got)
                    : -1;
#endif
    if (r < 0) {
      if (errno == EINTR) continue;
      return posix::errorOf(errno);
    }
    got += static_cast<std::size_t>(r);
  }
  return {};
}

std::int64_t now() { return static_cast<std::int64_t>(std::time(nullptr)); }

LocalTime localTime(std::int64_t seconds) {
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  localtime_r(&t, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

void printLine(std::string_view text) {
  // A closed pipe must not end the process.
  std::signal(SIGPIPE, SIG_IGN);
  std::string line(text);
  line += '\n';
  const char* p = line.data();
  std::size_t left = line.size();
  while (left > 0) {
    ssize_t w = ::write(STDOUT_FILENO, p, left);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    p += w;
    left -= static_cast<std::size_t>(w);
  }
}

std::string tempFolder() {
  std::string t = getEnv("TMPDIR");
  return t.empty() ? "/tmp" : t;
}

std::string defaultStateBase() {
  std::string xdg = getEnv("XDG_DATA_HOME");
  if (!xdg.empty()) return xdg;
  std::string home = getEnv("HOME");
  return home.empty() ? "" : home + "/.local/share";
}

std::string defaultLogBase() {
  std::string xdg = getEnv("XDG_CONFIG_HOME");
  if (!xdg.empty()) return xdg;
  std::string home = getEnv("HOME");
  return home.empty() ? "" : home + "/.config";
}

void exitNow(int status) { std::_Exit(status); }

}  // namespace platform
