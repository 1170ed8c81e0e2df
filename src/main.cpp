// Start-up: listen, make the page key, fix the state file, print and open
// the page URL, then serve until the process is ended.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "context.h"
#include "http_server.h"
#include "change.h"
#include "paths.h"
#include "platform/platform.h"

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";

std::string stateFolder() {
  std::string base = platform::getEnv("LOCALAPPDATA");
  if (base.empty()) base = platform::defaultStateBase();
  return native::join({base, "WillowBurrow"});
}

// The connection time limits, shortened by a test (BURROW_TEST_HEAD_MS,
// BURROW_TEST_IDLE_MS) so that it need not wait them out.
ServeLimits serveLimits() {
  ServeLimits limits;
  if (platform::getEnv("BURROW_TEST").empty()) return limits;
  auto ms = [](const char* name, std::chrono::milliseconds dflt) {
    long n = std::atol(platform::getEnv(name).c_str());
    return n > 0 ? std::chrono::milliseconds(n) : dflt;
  };
  limits.head = ms("BURROW_TEST_HEAD_MS", limits.head);
  limits.idle = ms("BURROW_TEST_IDLE_MS", limits.idle);
  return limits;
}

}  // namespace

int main() {
  platform::returnLargeBlocks();
  Listening l = listenLoopback();
  if (!l.listener) {
    std::fprintf(stderr, "burrow: cannot listen on 127.0.0.1: %s\n", l.err.message.c_str());
    return 2;
  }

  static Context ctx;
  ctx.address = l.address;
  ctx.baseUrl = "http://" + l.address;

  unsigned char bytes[26];
  if (platform::Error e = platform::secureRandom(bytes, sizeof bytes)) {
    std::fprintf(stderr, "burrow: no secure random bytes: %s\n", e.message.c_str());
    return 2;
  }
  for (unsigned char b : bytes) ctx.key += kAlphabet[b & 31];

  std::string folder = stateFolder();
  platform::makeFolders(folder);
  ctx.statePath = native::join({folder, "burrow.json"});
  // Before the first request: the page must find the Mods folder as it was.
  recoverChanges(ctx);

  std::string url = ctx.baseUrl + "/" + ctx.key;
  platform::printLine(url);
  if (platform::getEnv("BURROW_TEST").empty()) platform::openBrowser(url);

  serve(*l.listener, ctx, serveLimits());
  return 0;
}
