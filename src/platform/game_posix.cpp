// Where the game lives on Linux and macOS, what its launcher is called there,
// and which programs are running.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "paths.h"
#include "platform/platform.h"
#include "platform/posix.h"

namespace platform {

namespace {

std::string baseName(const std::string& p) {
  std::size_t i = p.rfind('/');
  return i == std::string::npos ? p : p.substr(i + 1);
}

// argv[0] of a process: /proc/PID/cmdline up to its first NUL.
std::string firstArgument(const std::string& procDir) {
  int fd = ::open((procDir + "/cmdline").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "";
  char buf[4096];
  ssize_t n;
  do {
    n = ::read(fd, buf, sizeof buf);
  } while (n < 0 && errno == EINTR);
  ::close(fd);
  if (n <= 0) return "";
  return std::string(buf, strnlen(buf, static_cast<std::size_t>(n)));
}

ProcessList fromProc() {
  ProcessList out;
  DIR* dir = ::opendir("/proc");
  if (!dir) {
    out.err = posix::errorOf(errno);
    return out;
  }
  for (;;) {
    errno = 0;
    struct dirent* d = ::readdir(dir);
    if (!d) {
      if (errno != 0) out.err = posix::errorOf(errno);
      break;
    }
    const char* n = d->d_name;
    if (*n == '\0' || std::strspn(n, "0123456789") != std::strlen(n)) continue;
    const std::string procDir = std::string("/proc/") + n;
    // Processes of other users or ones that just ended give nothing here;
    // their argv[0] is still readable in most cases.
    char exe[4096];
    ssize_t len = ::readlink((procDir + "/exe").c_str(), exe, sizeof exe - 1);
    if (len > 0) {
      out.text += baseName(std::string(exe, static_cast<std::size_t>(len)));
      out.text += '\n';
    }
    std::string arg0 = firstArgument(procDir);
    if (!arg0.empty()) {
      out.text += baseName(arg0);
      out.text += '\n';
    }
  }
  ::closedir(dir);
  return out;
}

ProcessList fromPs() {
  RunResult r = run("/bin/ps", {"-axo", "comm="});
  ProcessList out;
  if (r.err) {
    out.err = r.err;
    return out;
  }
  std::size_t i = 0;
  while (i < r.out.size()) {
    std::size_t j = r.out.find('\n', i);
    if (j == std::string::npos) j = r.out.size();
    std::string line = r.out.substr(i, j - i);
    out.text += baseName(line);
    out.text += '\n';
    i = j + 1;
  }
  return out;
}

}  // namespace

ProcessList processList() {
  struct stat st;
  if (::stat("/proc/self", &st) == 0) return fromProc();
  return fromPs();
}

const std::vector<std::string>& gameNames() {
  static const std::vector<std::string> names = {"stardewmoddingapi", "stardew valley",
                                                 "stardewvalley"};
  return names;
}

std::vector<std::string> modsCandidates() {
  const std::string home = getEnv("HOME");
  if (home.empty()) return {};
  const std::string tail = "steamapps/common/Stardew Valley/Mods";
  return {
      posixpath::join({home, ".steam/steam", tail}),
      posixpath::join({home, ".local/share/Steam", tail}),
      posixpath::join({home, ".var/app/com.valvesoftware.Steam/.local/share/Steam", tail}),
      posixpath::join(
          {home, "Library/Application Support/Steam/steamapps/common/Stardew Valley/Contents/MacOS/Mods"}),
  };
}

const std::vector<std::string>& launcherNames() {
  // SMAPI's installer leaves the launcher without the .exe on these systems.
  static const std::vector<std::string> names = {"StardewModdingAPI.exe", "StardewModdingAPI"};
  return names;
}

const std::string& playLauncher() {
  static const std::string name = "StardewModdingAPI";
  return name;
}

}  // namespace platform
