// libFuzzer target: the request target's path. Checked against a decoder
// written the slow way, and for round trips: every path comes back from its
// fully escaped form, and a query never changes the path.
#include <optional>
#include <string>
#include <string_view>

#include "gate.h"
#include "oracle.h"

namespace {

int hexValue(char c) {
  const std::string_view digits = "0123456789abcdef";
  char lower = (c >= 'A' && c <= 'F') ? static_cast<char>(c - 'A' + 'a') : c;
  std::size_t at = digits.find(lower);
  return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

std::optional<std::string> slowDecode(std::string_view target) {
  std::size_t q = target.find('?');
  if (q != std::string_view::npos) target = target.substr(0, q);
  std::string out;
  std::string_view rest = target;
  while (!rest.empty()) {
    std::size_t pct = rest.find('%');
    out.append(rest.substr(0, pct));
    if (pct == std::string_view::npos) break;
    if (rest.size() - pct < 3) return std::nullopt;
    int hi = hexValue(rest[pct + 1]), lo = hexValue(rest[pct + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>((hi << 4) | lo);
    rest.remove_prefix(pct + 3);
  }
  return out;
}

std::string escapeAll(std::string_view s) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    out += '%';
    out += hex[c >> 4];
    out += hex[c & 15];
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  std::string_view target(reinterpret_cast<const char*>(data), size);
  std::optional<std::string> got = targetPath(target);
  CHECK(got == slowDecode(target));
  std::optional<std::string> back = targetPath(escapeAll(target));
  CHECK(back && *back == target);
  std::string_view before = target.substr(0, target.find('?'));
  CHECK(targetPath(std::string(before) + "?%zz" + std::string(target)) == targetPath(before));
  return 0;
}
