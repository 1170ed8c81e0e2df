// The in-memory platform's own path rules are whichever set the test chose.
#include "paths.h"
#include "platform/memory.h"

namespace native {
namespace {
bool windows() { return platform::memory::rules() == platform::memory::Rules::Windows; }
}  // namespace

bool separates(char c) { return c == '/' || (windows() && c == '\\'); }
bool absolute(std::string_view p) { return windows() ? winpath::absolute(p) : posixpath::absolute(p); }
std::string clean(std::string_view p) { return windows() ? winpath::clean(p) : posixpath::clean(p); }
std::string join(const std::vector<std::string>& parts) { return windows() ? winpath::join(parts) : posixpath::join(parts); }
std::string base(std::string_view p) { return windows() ? winpath::base(p) : posixpath::base(p); }
std::string parent(std::string_view p) { return windows() ? winpath::parent(p) : posixpath::parent(p); }
std::string relative(std::string_view root, std::string_view p) {
  return windows() ? winpath::relative(root, p) : posixpath::relative(root, p);
}

}  // namespace native


NameRules nativeNameRules() { return native::windows() ? NameRules{true, true} : NameRules{false, false}; }
