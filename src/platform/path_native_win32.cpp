// The program's own path rules on Windows are the Windows rules.
#include "paths.h"

namespace native {

bool separates(char c) { return c == '\\' || c == '/'; }
bool absolute(std::string_view p) { return winpath::absolute(p); }
std::string clean(std::string_view p) { return winpath::clean(p); }
std::string join(const std::vector<std::string>& parts) { return winpath::join(parts); }
std::string base(std::string_view p) { return winpath::base(p); }
std::string parent(std::string_view p) { return winpath::parent(p); }
std::string relative(std::string_view root, std::string_view p) { return winpath::relative(root, p); }

}  // namespace native


NameRules nativeNameRules() { return {true, true}; }
