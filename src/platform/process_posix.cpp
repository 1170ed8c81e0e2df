// Running programs on Linux and macOS: a program with its output captured,
// and the hand-off of a URL to the desktop's browser.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/platform.h"
#include "platform/posix.h"

extern char** environ;

namespace platform {

using posix::errorOf;

namespace {

// Starts the program (looked up in PATH when the name has no '/'); its
// standard output goes to outFd, or stays the process's own when -1.
int spawnProgram(const std::string& program, const std::vector<std::string>& args, int outFd,
                 pid_t& pid) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (outFd >= 0) posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
  int rc = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc;
}

// Close-on-exec from the start: other threads may start programs too.
int closingPipe(int fds[2]) {
#if defined(__linux__)
  return ::pipe2(fds, O_CLOEXEC);
#else
  const int made = ::pipe(fds);
  if (made == 0) {
    ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    ::fcntl(fds[1], F_SETFD, FD_CLOEXEC);
  }
  return made;
#endif
}

int waitFor(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

RunResult run(const std::string& program, const std::vector<std::string>& args) {
  RunResult r;
  auto nul = [](const std::string& s) { return posix::holdsNul(s); };
  if (nul(program) || std::any_of(args.begin(), args.end(), nul)) {
    r.err = posix::nulInPath();
    return r;
  }
  int fds[2];
  const int made = closingPipe(fds);
  if (made != 0) {
    r.err = errorOf(errno);
    return r;
  }
  pid_t pid = 0;
  int rc = spawnProgram(program, args, fds[1], pid);
  ::close(fds[1]);
  if (rc != 0) {
    ::close(fds[0]);
    r.err = errorOf(rc);
    return r;
  }
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fds[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    r.out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);
  r.status = waitFor(pid);
  if (r.status != 0) {
    r.err = Error{r.status == -1 ? -1 : r.status, false,
                  program + " ended with status " + std::to_string(r.status)};
  }
  return r;
}

Error startDetached(const std::string& program, const std::vector<std::string>& args, const std::string& folder) {
  auto nul = [](const std::string& s) { return posix::holdsNul(s); };
  if (nul(program) || nul(folder) || std::any_of(args.begin(), args.end(), nul)) return posix::nulInPath();
  // Everything the children need is made before the fork: between fork and
  // exec only calls safe in a copy of a threaded process are made.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int fds[2];
  if (closingPipe(fds) != 0) return errorOf(errno);
  const int nulFd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  const pid_t pid = ::fork();
  if (pid < 0) {
    const int code = errno;
    ::close(fds[0]);
    ::close(fds[1]);
    if (nulFd >= 0) ::close(nulFd);
    return errorOf(code);
  }
  if (pid == 0) {
    // A session of its own, then a second fork: the game is nobody's child
    // here, and this process never has to wait for it.
    int code = 0;
    ::setsid();
    const pid_t grand = ::fork();
    if (grand < 0) code = errno;
    if (grand != 0) {
      if (code) (void)!::write(fds[1], &code, sizeof code);
      ::_exit(0);
    }
    if (nulFd >= 0) ::dup2(nulFd, STDIN_FILENO);
    if (::chdir(folder.c_str()) == 0) ::execv(program.c_str(), argv.data());
    code = errno;
    (void)!::write(fds[1], &code, sizeof code);
    ::_exit(127);
  }
  ::close(fds[1]);
  if (nulFd >= 0) ::close(nulFd);
  waitFor(pid);
  // The pipe closes at the exec; a failure before it sends its errno.
  int code = 0;
  ssize_t n;
  do {
    n = ::read(fds[0], &code, sizeof code);
  } while (n < 0 && errno == EINTR);
  ::close(fds[0]);
  return n == static_cast<ssize_t>(sizeof code) ? errorOf(code) : Error{};
}

void openBrowser(const std::string& url) {
#if defined(__APPLE__)
  const std::string opener = "open";
#else
  const std::string opener = "xdg-open";
#endif
  pid_t pid = 0;
  if (spawnProgram(opener, {url}, -1, pid) == 0) waitFor(pid);
}

}  // namespace platform
