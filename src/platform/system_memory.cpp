// Process-wide services of the in-memory platform: the test's environment,
// a counting "random" source, a clock set by the test, recorded output.
#include <cstdlib>

#include "platform/memory_world.h"

namespace platform {

void returnLargeBlocks() {}

std::string getEnv(const std::string& name) {
  memory::Held h = memory::hold();
  auto it = h.w.env.find(name);
  return it == h.w.env.end() ? "" : it->second;
}

Error secureRandom(unsigned char* out, std::size_t n) {
  memory::Held h = memory::hold();
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<unsigned char>(h.w.randomCounter++);
  return {};
}

std::int64_t now() { return memory::hold().w.now; }

// Civil date from days since 1970-01-01 (H. Hinnant's algorithm).
LocalTime localTime(std::int64_t seconds) {
  seconds += std::int64_t{memory::hold().w.zoneMinutes} * 60;
  std::int64_t days = seconds / 86400, rest = seconds % 86400;
  if (rest < 0) rest += 86400, --days;
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t doe = days - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  LocalTime t;
  t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  t.year = static_cast<int>(yoe + era * 400 + (t.month <= 2));
  t.hour = static_cast<int>(rest / 3600);
  t.minute = static_cast<int>(rest % 3600 / 60);
  t.second = static_cast<int>(rest % 60);
  return t;
}

void printLine(std::string_view text) { memory::hold().w.printed.emplace_back(text); }

std::string tempFolder() { return memory::rules() == memory::Rules::Windows ? "C:\\Temp" : "/tmp"; }

std::string defaultStateBase() { return memory::rules() == memory::Rules::Windows ? "" : "/home/player/.local/share"; }
std::string defaultLogBase() { return memory::rules() == memory::Rules::Windows ? "" : "/home/player/.config"; }

void exitNow(int status) { std::_Exit(status); }

}  // namespace platform
