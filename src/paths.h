// Path rules as plain text functions. Both rule sets are compiled into every
// build so that each can be tested anywhere; `native` is the one of the
// system the program runs on (chosen in platform/).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// How many folder levels below the Mods folder the program goes, for the
// scan, the previews and unpacking alike. Real mods nest a dozen at most;
// under Wine every call on a path costs in proportion to its depth, so a
// chain a thousand deep walked whole took minutes.
constexpr std::size_t kMaxFolderDepth = 64;

namespace winpath {
// Both '\' and '/' separate; results use '\'.
std::string volume(std::string_view p);
bool absolute(std::string_view p);
std::string clean(std::string_view p);
std::string join(const std::vector<std::string>& parts);
std::string base(std::string_view p);
std::string parent(std::string_view p);
// `p` relative to `root` when it lies at or below it ("." for root itself),
// else "".
std::string relative(std::string_view root, std::string_view p);
}  // namespace winpath

namespace posixpath {
// Only '/' separates; absolute means a leading '/'.
bool absolute(std::string_view p);
std::string clean(std::string_view p);
std::string join(const std::vector<std::string>& parts);
std::string base(std::string_view p);
std::string parent(std::string_view p);
std::string relative(std::string_view root, std::string_view p);
}  // namespace posixpath

namespace native {
// Whether c separates path elements: '/', and '\' too on Windows.
bool separates(char c);
bool absolute(std::string_view p);
std::string clean(std::string_view p);
std::string join(const std::vector<std::string>& parts);
std::string base(std::string_view p);
std::string parent(std::string_view p);
// `p` relative to `root`, when `p` lies at or below it: "." for root itself;
// else "".
std::string relative(std::string_view root, std::string_view p);
}  // namespace native

// Which names a file system takes for the same or refuses.
struct NameRules {
  bool windows = true;   // Windows's own refusals: device names, trailing dot or blank, <>:"|?*
  bool foldCase = true;  // the file system ignores letter case
};

// The rules of the system the program runs on (chosen in platform/).
NameRules nativeNameRules();

// Equal under simple Unicode case folding (Mods, MODS, mods).
bool equalFold(std::string_view a, std::string_view b);
// The text under simple Unicode case folding: equalFold(a, b) exactly when
// foldCase(a) == foldCase(b).
std::string foldCase(std::string_view s);
// A code point (below U+110000) as its UTF-8 bytes, added to out.
void appendUtf8(std::string& out, std::uint32_t c);
// ASCII lower-casing, enough for the fixed suffix tests (".txt", ".png").
std::string lowerAscii(std::string_view s);
