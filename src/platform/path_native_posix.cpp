// The POSIX path rules are the native ones on Linux and macOS.
#include "paths.h"

namespace native {
bool separates(char c) { return c == '/'; }
bool absolute(std::string_view p) { return posixpath::absolute(p); }
std::string clean(std::string_view p) { return posixpath::clean(p); }
std::string join(const std::vector<std::string>& parts) { return posixpath::join(parts); }
std::string base(std::string_view p) { return posixpath::base(p); }
std::string parent(std::string_view p) { return posixpath::parent(p); }
std::string relative(std::string_view root, std::string_view p) {
  return posixpath::relative(root, p);
}
}  // namespace native


NameRules nativeNameRules() {
#if defined(__APPLE__)
  return {false, true};  // APFS and HFS+ ignore case by default
#else
  return {false, false};
#endif
}
