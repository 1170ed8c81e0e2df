// Helpers the fuzz targets check their answers with. Written apart from the
// product's own code on purpose: a shared mistake would hide itself.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace oracle {

// Decodes one UTF-8 sequence at s[i] by its code point: the length taken, or
// 0 when the bytes there are not a shortest-form scalar value.
inline std::size_t scalarAt(std::string_view s, std::size_t i) {
  auto u = [&](std::size_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(s[k])); };
  std::uint32_t lead = u(i);
  std::size_t n = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
  if (n == 0 || i + n > s.size()) return 0;
  std::uint32_t cp = n == 1 ? lead : n == 2 ? lead & 0x1F : n == 3 ? lead & 0x0F : lead & 0x07;
  for (std::size_t k = 1; k < n; ++k) {
    if ((u(i + k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (u(i + k) & 0x3F);
  }
  static const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

inline bool validUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    std::size_t n = scalarAt(s, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

// Each byte that starts no valid sequence becomes `with` (U+FFFD unless told).
inline std::string replaced(std::string_view s, std::string_view with = "\xEF\xBF\xBD") {
  std::string out;
  for (std::size_t i = 0; i < s.size();) {
    std::size_t n = scalarAt(s, i);
    if (n == 0) {
      out += with;
      ++i;
    } else {
      out.append(s.substr(i, n));
      i += n;
    }
  }
  return out;
}

// How many containers deep a parsed document goes (a scalar: 0).
inline std::size_t depth(const nlohmann::json& v) {
  if (!v.is_structured()) return 0;
  std::size_t most = 0;
  for (const auto& e : v) most = std::max(most, depth(e));
  return most + 1;
}

// Bodies nested deeper than this are refused before parsing.
constexpr std::size_t kDeepest = 512;

// Equal documents, a number too big for a double counting as the null it is
// written out as.
inline bool sameJson(const nlohmann::json& a, const nlohmann::json& b) {
  auto nullish = [](const nlohmann::json& v) {
    return v.is_null() || (v.is_number_float() && !std::isfinite(v.get<double>()));
  };
  if (nullish(a) || nullish(b)) return nullish(a) && nullish(b);
  if (a.is_object() != b.is_object() || a.is_array() != b.is_array()) return false;
  if (a.is_object() || a.is_array()) {
    if (a.size() != b.size()) return false;
    if (a.is_array()) {
      for (std::size_t i = 0; i < a.size(); ++i)
        if (!sameJson(a[i], b[i])) return false;
      return true;
    }
    for (auto it = a.begin(); it != a.end(); ++it) {
      auto other = b.find(it.key());
      if (other == b.end() || !sameJson(*it, *other)) return false;
    }
    return true;
  }
  return a == b;
}

}  // namespace oracle

// A broken property: say which, then stop the way libFuzzer notices.
#define CHECK(cond)                                                               \
  do {                                                                            \
    if (!(cond)) {                                                                \
      std::fprintf(stderr, "check failed at %s:%d: %s\n", __FILE__, __LINE__, #cond); \
      __builtin_trap();                                                           \
    }                                                                             \
  } while (0)
