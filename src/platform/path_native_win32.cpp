// The program's own path rules on Windows are the Windows rules.
#include "paths.h"

namespace native {

const char separator = '\\';

bool absolute(std::string_view p) { return winpath::absolute(p); }
std::string clean(std::string_view p) { return winpath::clean(p); }
std::string join(const std::vector<std::string>& parts) { return winpath::join(parts); }
std::string base(std::string_view p) { return winpath::base(p); }
std::string parent(std::string_view p) { return winpath::parent(p); }

// Byte for byte, as the walk builds every path by joining onto the root.
std::string relative(std::string_view root, std::string_view p) {
  std::string r = winpath::clean(root), q = winpath::clean(p);
  if (q == r) return ".";
  if (q.size() <= r.size() || q.compare(0, r.size(), r) != 0) return {};
  if (r.back() == '\\') return q.substr(r.size());
  if (q[r.size()] != '\\') return {};
  return q.substr(r.size() + 1);
}

}  // namespace native
