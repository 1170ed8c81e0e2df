#include "paths.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace {

bool isWinSep(char c) { return c == '\\' || c == '/'; }
bool isPosixSep(char c) { return c == '/'; }

// Lexical cleaning shared by both rule sets: `rest` is the path after its
// volume name, `sep` the separator of the result.
std::string cleanRest(std::string_view rest, bool (*isSep)(char), char sep) {
  const bool rooted = !rest.empty() && isSep(rest.front());
  std::vector<std::string_view> parts;
  std::size_t i = 0;
  while (i < rest.size()) {
    while (i < rest.size() && isSep(rest[i])) ++i;
    std::size_t j = i;
    while (j < rest.size() && !isSep(rest[j])) ++j;
    std::string_view e = rest.substr(i, j - i);
    i = j;
    if (e.empty() || e == ".") continue;
    if (e == "..") {
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!rooted) {
        parts.push_back(e);
      }
      continue;
    }
    parts.push_back(e);
  }
  std::string out;
  if (rooted) out += sep;
  for (std::size_t k = 0; k < parts.size(); ++k) {
    if (k > 0) out += sep;
    out += parts[k];
  }
  if (out.empty()) out = ".";
  return out;
}

std::string toBackslashes(std::string_view s) {
  std::string out(s);
  std::replace(out.begin(), out.end(), '/', '\\');
  return out;
}

// `p` relative to `root`, both cleaned; "" when p lies outside root.
std::string relativeClean(const std::string& root, const std::string& p, char sep) {
  if (p == root) return ".";
  std::string prefix = root;
  if (prefix.back() != sep) prefix += sep;
  if (p.size() > prefix.size() && p.compare(0, prefix.size(), prefix) == 0) {
    return p.substr(prefix.size());
  }
  return "";
}

}  // namespace

namespace winpath {

namespace {
std::size_t volumeLength(std::string_view p) {
  if (p.size() >= 2 && p[1] == ':') return 2;
  if (p.size() < 3 || !isWinSep(p[0]) || !isWinSep(p[1]) || isWinSep(p[2])) return 0;
  // The end of the element that starts at `from`.
  auto elementEnd = [&](std::size_t from) {
    while (from < p.size() && !isWinSep(p[from])) ++from;
    return from;
  };
  std::size_t first = elementEnd(2);
  std::string_view head = p.substr(2, first - 2);
  if (head == "." || head == "?") {
    // Device path: \\.\device or \\?\device, or \\?\UNC\host\share.
    if (first >= p.size()) return first;
    std::size_t second = elementEnd(first + 1);
    std::string_view dev = p.substr(first + 1, second - first - 1);
    bool unc = dev.size() == 3 && (dev[0] | 0x20) == 'u' && (dev[1] | 0x20) == 'n' &&
               (dev[2] | 0x20) == 'c';
    if (!unc || second >= p.size()) return second;
    std::size_t host = elementEnd(second + 1);
    if (host >= p.size()) return host;
    return elementEnd(host + 1);
  }
  // UNC: \\host\share.
  if (first >= p.size()) return first;
  return elementEnd(first + 1);
}
}  // namespace

std::string volume(std::string_view p) { return toBackslashes(p.substr(0, volumeLength(p))); }

bool absolute(std::string_view p) {
  std::size_t v = volumeLength(p);
  if (v == 0) return false;
  if (v == 2 && p[1] == ':') return p.size() > 2 && isWinSep(p[2]);
  return true;
}

std::string clean(std::string_view p) {
  std::size_t v = volumeLength(p);
  std::string vol = toBackslashes(p.substr(0, v));
  std::string_view rest = p.substr(v);
  if (rest.empty()) {
    // A bare UNC or device volume is its own root; a bare drive stands for
    // the current folder on that drive.
    if (v > 2) return vol;
    return vol + ".";
  }
  return vol + cleanRest(rest, isWinSep, '\\');
}

std::string join(const std::vector<std::string>& parts) {
  std::string out;
  for (std::string_view e : parts) {
    if (e.empty()) continue;
    if (out.empty()) {
      // the first element as it is
    } else if (isWinSep(out.back())) {
      // Leading separators here would turn the result into a UNC path.
      while (!e.empty() && isWinSep(e.front())) e.remove_prefix(1);
    } else if (out.size() == 2 && out[1] == ':') {
      // C: with f stays C:f, relative to that drive's current folder.
    } else {
      out += '\\';
    }
    out += e;
  }
  if (out.empty()) return "";
  return clean(out);
}

std::string base(std::string_view p) {
  if (p.empty()) return ".";
  while (!p.empty() && isWinSep(p.back())) p.remove_suffix(1);
  p.remove_prefix(volumeLength(p));
  std::size_t i = p.size();
  while (i > 0 && !isWinSep(p[i - 1])) --i;
  p.remove_prefix(i);
  if (p.empty()) return "\\";
  return std::string(p);
}

std::string parent(std::string_view p) {
  std::size_t v = volumeLength(p);
  std::string vol = toBackslashes(p.substr(0, v));
  std::size_t i = p.size();
  while (i > v && !isWinSep(p[i - 1])) --i;
  std::string dir = cleanRest(p.substr(v, i - v), isWinSep, '\\');
  if (dir == "." && v > 2) return vol;
  return vol + dir;
}

std::string relative(std::string_view root, std::string_view p) {
  return relativeClean(clean(root), clean(p), '\\');
}

}  // namespace winpath

namespace posixpath {

bool absolute(std::string_view p) { return !p.empty() && p.front() == '/'; }

std::string clean(std::string_view p) { return cleanRest(p, isPosixSep, '/'); }

std::string join(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& e : parts) {
    if (e.empty()) continue;
    if (!out.empty()) out += '/';
    out += e;
  }
  if (out.empty()) return "";
  return clean(out);
}

std::string base(std::string_view p) {
  if (p.empty()) return ".";
  while (!p.empty() && p.back() == '/') p.remove_suffix(1);
  if (p.empty()) return "/";
  std::size_t i = p.rfind('/');
  if (i != std::string_view::npos) p.remove_prefix(i + 1);
  return std::string(p);
}

std::string parent(std::string_view p) {
  std::size_t i = p.rfind('/');
  if (i == std::string_view::npos) return ".";
  return clean(p.substr(0, i + 1));
}

std::string relative(std::string_view root, std::string_view p) {
  return relativeClean(clean(root), clean(p), '/');
}

}  // namespace posixpath

namespace {

// Unicode simple case folding (CaseFolding.txt, status C and S) as runs:
// every `stride`-th code point from first to last folds to itself plus
// delta. Generated from the Unicode 14 data.
struct FoldRun {
  std::int32_t first, last, delta, stride;
};
constexpr FoldRun kFolds[] = {
    {0x41, 0x5A, 32, 1}, {0xB5, 0xB5, 775, 1}, {0xC0, 0xD6, 32, 1}, {0xD8, 0xDE, 32, 1},
    {0x100, 0x12E, 1, 2}, {0x132, 0x136, 1, 2}, {0x139, 0x147, 1, 2}, {0x14A, 0x176, 1, 2},
    {0x178, 0x178, -121, 1}, {0x179, 0x17D, 1, 2}, {0x17F, 0x17F, -268, 1}, {0x181, 0x181, 210, 1},
    {0x182, 0x184, 1, 2}, {0x186, 0x186, 206, 1}, {0x187, 0x187, 1, 1}, {0x189, 0x18A, 205, 1},
    {0x18B, 0x18B, 1, 1}, {0x18E, 0x18E, 79, 1}, {0x18F, 0x18F, 202, 1}, {0x190, 0x190, 203, 1},
    {0x191, 0x191, 1, 1}, {0x193, 0x193, 205, 1}, {0x194, 0x194, 207, 1}, {0x196, 0x196, 211, 1},
    {0x197, 0x197, 209, 1}, {0x198, 0x198, 1, 1}, {0x19C, 0x19C, 211, 1}, {0x19D, 0x19D, 213, 1},
    {0x19F, 0x19F, 214, 1}, {0x1A0, 0x1A4, 1, 2}, {0x1A6, 0x1A6, 218, 1}, {0x1A7, 0x1A7, 1, 1},
    {0x1A9, 0x1A9, 218, 1}, {0x1AC, 0x1AC, 1, 1}, {0x1AE, 0x1AE, 218, 1}, {0x1AF, 0x1AF, 1, 1},
    {0x1B1, 0x1B2, 217, 1}, {0x1B3, 0x1B5, 1, 2}, {0x1B7, 0x1B7, 219, 1}, {0x1B8, 0x1B8, 1, 1},
    {0x1BC, 0x1BC, 1, 1}, {0x1C4, 0x1C4, 2, 1}, {0x1C5, 0x1C5, 1, 1}, {0x1C7, 0x1C7, 2, 1},
    {0x1C8, 0x1C8, 1, 1}, {0x1CA, 0x1CA, 2, 1}, {0x1CB, 0x1DB, 1, 2}, {0x1DE, 0x1EE, 1, 2},
    {0x1F1, 0x1F1, 2, 1}, {0x1F2, 0x1F4, 1, 2}, {0x1F6, 0x1F6, -97, 1}, {0x1F7, 0x1F7, -56, 1},
    {0x1F8, 0x21E, 1, 2}, {0x220, 0x220, -130, 1}, {0x222, 0x232, 1, 2}, {0x23A, 0x23A, 10795, 1},
    {0x23B, 0x23B, 1, 1}, {0x23D, 0x23D, -163, 1}, {0x23E, 0x23E, 10792, 1}, {0x241, 0x241, 1, 1},
    {0x243, 0x243, -195, 1}, {0x244, 0x244, 69, 1}, {0x245, 0x245, 71, 1}, {0x246, 0x24E, 1, 2},
    {0x345, 0x345, 116, 1}, {0x370, 0x372, 1, 2}, {0x376, 0x376, 1, 1}, {0x37F, 0x37F, 116, 1},
    {0x386, 0x386, 38, 1}, {0x388, 0x38A, 37, 1}, {0x38C, 0x38C, 64, 1}, {0x38E, 0x38F, 63, 1},
    {0x391, 0x3A1, 32, 1}, {0x3A3, 0x3AB, 32, 1}, {0x3C2, 0x3C2, 1, 1}, {0x3CF, 0x3CF, 8, 1},
    {0x3D0, 0x3D0, -30, 1}, {0x3D1, 0x3D1, -25, 1}, {0x3D5, 0x3D5, -15, 1}, {0x3D6, 0x3D6, -22, 1},
    {0x3D8, 0x3EE, 1, 2}, {0x3F0, 0x3F0, -54, 1}, {0x3F1, 0x3F1, -48, 1}, {0x3F4, 0x3F4, -60, 1},
    {0x3F5, 0x3F5, -64, 1}, {0x3F7, 0x3F7, 1, 1}, {0x3F9, 0x3F9, -7, 1}, {0x3FA, 0x3FA, 1, 1},
    {0x3FD, 0x3FF, -130, 1}, {0x400, 0x40F, 80, 1}, {0x410, 0x42F, 32, 1}, {0x460, 0x480, 1, 2},
    {0x48A, 0x4BE, 1, 2}, {0x4C0, 0x4C0, 15, 1}, {0x4C1, 0x4CD, 1, 2}, {0x4D0, 0x52E, 1, 2},
    {0x531, 0x556, 48, 1}, {0x10A0, 0x10C5, 7264, 1}, {0x10C7, 0x10C7, 7264, 1}, {0x10CD, 0x10CD, 7264, 1},
    {0x13F8, 0x13FD, -8, 1}, {0x1C80, 0x1C80, -6222, 1}, {0x1C81, 0x1C81, -6221, 1}, {0x1C82, 0x1C82, -6212, 1},
    {0x1C83, 0x1C84, -6210, 1}, {0x1C85, 0x1C85, -6211, 1}, {0x1C86, 0x1C86, -6204, 1}, {0x1C87, 0x1C87, -6180, 1},
    {0x1C88, 0x1C88, 35267, 1}, {0x1C90, 0x1CBA, -3008, 1}, {0x1CBD, 0x1CBF, -3008, 1}, {0x1E00, 0x1E94, 1, 2},
    {0x1E9B, 0x1E9B, -58, 1}, {0x1E9E, 0x1E9E, -7615, 1}, {0x1EA0, 0x1EFE, 1, 2}, {0x1F08, 0x1F0F, -8, 1},
    {0x1F18, 0x1F1D, -8, 1}, {0x1F28, 0x1F2F, -8, 1}, {0x1F38, 0x1F3F, -8, 1}, {0x1F48, 0x1F4D, -8, 1},
    {0x1F59, 0x1F59, -8, 1}, {0x1F5B, 0x1F5B, -8, 1}, {0x1F5D, 0x1F5D, -8, 1}, {0x1F5F, 0x1F5F, -8, 1},
    {0x1F68, 0x1F6F, -8, 1}, {0x1F88, 0x1F8F, -8, 1}, {0x1F98, 0x1F9F, -8, 1}, {0x1FA8, 0x1FAF, -8, 1},
    {0x1FB8, 0x1FB9, -8, 1}, {0x1FBA, 0x1FBB, -74, 1}, {0x1FBC, 0x1FBC, -9, 1}, {0x1FBE, 0x1FBE, -7173, 1},
    {0x1FC8, 0x1FCB, -86, 1}, {0x1FCC, 0x1FCC, -9, 1}, {0x1FD8, 0x1FD9, -8, 1}, {0x1FDA, 0x1FDB, -100, 1},
    {0x1FE8, 0x1FE9, -8, 1}, {0x1FEA, 0x1FEB, -112, 1}, {0x1FEC, 0x1FEC, -7, 1}, {0x1FF8, 0x1FF9, -128, 1},
    {0x1FFA, 0x1FFB, -126, 1}, {0x1FFC, 0x1FFC, -9, 1}, {0x2126, 0x2126, -7517, 1}, {0x212A, 0x212A, -8383, 1},
    {0x212B, 0x212B, -8262, 1}, {0x2132, 0x2132, 28, 1}, {0x2160, 0x216F, 16, 1}, {0x2183, 0x2183, 1, 1},
    {0x24B6, 0x24CF, 26, 1}, {0x2C00, 0x2C2F, 48, 1}, {0x2C60, 0x2C60, 1, 1}, {0x2C62, 0x2C62, -10743, 1},
    {0x2C63, 0x2C63, -3814, 1}, {0x2C64, 0x2C64, -10727, 1}, {0x2C67, 0x2C6B, 1, 2}, {0x2C6D, 0x2C6D, -10780, 1},
    {0x2C6E, 0x2C6E, -10749, 1}, {0x2C6F, 0x2C6F, -10783, 1}, {0x2C70, 0x2C70, -10782, 1}, {0x2C72, 0x2C72, 1, 1},
    {0x2C75, 0x2C75, 1, 1}, {0x2C7E, 0x2C7F, -10815, 1}, {0x2C80, 0x2CE2, 1, 2}, {0x2CEB, 0x2CED, 1, 2},
    {0x2CF2, 0x2CF2, 1, 1}, {0xA640, 0xA66C, 1, 2}, {0xA680, 0xA69A, 1, 2}, {0xA722, 0xA72E, 1, 2},
    {0xA732, 0xA76E, 1, 2}, {0xA779, 0xA77B, 1, 2}, {0xA77D, 0xA77D, -35332, 1}, {0xA77E, 0xA786, 1, 2},
    {0xA78B, 0xA78B, 1, 1}, {0xA78D, 0xA78D, -42280, 1}, {0xA790, 0xA792, 1, 2}, {0xA796, 0xA7A8, 1, 2},
    {0xA7AA, 0xA7AA, -42308, 1}, {0xA7AB, 0xA7AB, -42319, 1}, {0xA7AC, 0xA7AC, -42315, 1}, {0xA7AD, 0xA7AD, -42305, 1},
    {0xA7AE, 0xA7AE, -42308, 1}, {0xA7B0, 0xA7B0, -42258, 1}, {0xA7B1, 0xA7B1, -42282, 1}, {0xA7B2, 0xA7B2, -42261, 1},
    {0xA7B3, 0xA7B3, 928, 1}, {0xA7B4, 0xA7C2, 1, 2}, {0xA7C4, 0xA7C4, -48, 1}, {0xA7C5, 0xA7C5, -42307, 1},
    {0xA7C6, 0xA7C6, -35384, 1}, {0xA7C7, 0xA7C9, 1, 2}, {0xA7D0, 0xA7D0, 1, 1}, {0xA7D6, 0xA7D8, 1, 2},
    {0xA7F5, 0xA7F5, 1, 1}, {0xAB70, 0xABBF, -38864, 1}, {0xFF21, 0xFF3A, 32, 1}, {0x10400, 0x10427, 40, 1},
    {0x104B0, 0x104D3, 40, 1}, {0x10570, 0x1057A, 39, 1}, {0x1057C, 0x1058A, 39, 1}, {0x1058C, 0x10592, 39, 1},
    {0x10594, 0x10595, 39, 1}, {0x10C80, 0x10CB2, 64, 1}, {0x118A0, 0x118BF, 32, 1}, {0x16E40, 0x16E5F, 32, 1},
    {0x1E900, 0x1E921, 34, 1},
};

std::uint32_t fold(std::uint32_t c) {
  if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
  const auto v = static_cast<std::int32_t>(c);
  const FoldRun* r = std::upper_bound(std::begin(kFolds), std::end(kFolds), v,
                                      [](std::int32_t x, const FoldRun& f) { return x < f.first; });
  if (r == std::begin(kFolds)) return c;
  --r;
  if (v > r->last || (v - r->first) % r->stride != 0) return c;
  return static_cast<std::uint32_t>(v + r->delta);
}

// The code point of s at i, i moved past it. A byte that starts no valid
// sequence stands for itself, apart from every real code point.
std::uint32_t nextCode(std::string_view s, std::size_t& i) {
  const auto b = static_cast<unsigned char>(s[i]);
  if (b < 0x80) {
    ++i;
    return b;
  }
  const std::uint32_t invalid = 0x110000u + b;
  const int n = b >= 0xF5 ? -1 : b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC2 ? 1 : -1;
  if (n < 0 || i + n >= s.size()) {
    ++i;
    return invalid;
  }
  std::uint32_t c = b & (0x3F >> n);
  for (int k = 1; k <= n; ++k) {
    const auto t = static_cast<unsigned char>(s[i + k]);
    if ((t & 0xC0) != 0x80) {
      ++i;
      return invalid;
    }
    c = (c << 6) | (t & 0x3F);
  }
  static const std::uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
  if (c < kMin[n] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) {
    ++i;
    return invalid;
  }
  i += n + 1;
  return c;
}

}  // namespace

bool equalFold(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (fold(nextCode(a, i)) != fold(nextCode(b, j))) return false;
  }
  return i == a.size() && j == b.size();
}

std::string foldCase(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const std::size_t at = i;
    const std::uint32_t c = fold(nextCode(s, i));
    if (c >= 0x110000u) {
      out += s[at];  // a stray byte stays itself
    } else {
      appendUtf8(out, c);
    }
  }
  return out;
}

void appendUtf8(std::string& out, std::uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string lowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return out;
}
