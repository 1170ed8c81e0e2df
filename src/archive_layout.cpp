#include "archive_layout.h"

#include <map>
#include <set>
#include <unordered_set>

#include "own_names.h"
#include "paths.h"

namespace {

// Whether parts from `at` on begin with the mod's path, its last part
// without the off-prefix; how many parts matched.
std::size_t matchPath(const Parts& file, std::size_t at, const Parts& mod) {
  if (mod.empty() || file.size() - at <= mod.size()) return 0;
  for (std::size_t i = 0; i < mod.size(); ++i) {
    const std::string part = i + 1 == mod.size() ? switchedOn(mod[i]) : mod[i];
    if (!equalFold(file[at + i], part)) return 0;
  }
  return mod.size();
}

}  // namespace

bool isJunk(const Parts& parts) {
  for (const std::string& p : parts) {
    if (equalFold(p, "__MACOSX")) return true;
  }
  if (parts.empty()) return false;
  const std::string& last = parts.back();
  return equalFold(last, ".DS_Store") || last.starts_with("._");
}

bool below(const Parts& parts, const Parts& prefix) {
  if (prefix.size() > parts.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (!equalFold(parts[i], prefix[i])) return false;
  }
  return true;
}

std::string folderKey(const Parts& parts, std::size_t n) {
  std::string key;
  for (std::size_t i = 0; i < n && i < parts.size(); ++i) key += foldCase(parts[i]) + '/';
  return key;
}

std::vector<std::size_t> rootFolders(const std::vector<Parts>& folders) {
  std::unordered_set<std::string> all;
  for (const Parts& f : folders) all.insert(folderKey(f, f.size()));
  std::vector<std::size_t> out;
  std::unordered_set<std::string> seen;
  for (std::size_t i = 0; i < folders.size(); ++i) {
    // Nested when a folder above it, the archive's top included, holds a manifest.
    bool nested = false;
    std::string key;
    for (const std::string& part : folders[i]) {
      nested = nested || all.count(key) != 0;
      key += foldCase(part) + '/';
    }
    if (!nested && seen.insert(key).second) out.push_back(i);
  }
  return out;
}

std::vector<std::string> packFolders(const std::vector<Parts>& roots) {
  std::vector<std::string> order;
  std::map<std::string, std::size_t> count;
  std::set<std::string> rootsAtTop;
  for (const Parts& r : roots) {
    if (r.empty()) continue;
    const std::string key = foldCase(r.front());
    if (r.size() == 1) rootsAtTop.insert(key);
    if (count[key]++ == 0) order.push_back(r.front());
  }
  std::vector<std::string> out;
  for (const std::string& top : order) {
    const std::string key = foldCase(top);
    if (count[key] >= 2 && !rootsAtTop.count(key)) out.push_back(top);
  }
  return out;
}

std::optional<Landing> overlayLanding(const Parts& file, const std::vector<InstalledRoot>& installed) {
  // As it is, then below the archive's top folder; each by the mod's whole
  // path first, then by its folder's name.
  for (std::size_t at = 0; at < 2 && at + 1 < file.size(); ++at) {
    // A part naming an installed pack folder is that folder, not a mod of
    // the same name inside it.
    bool pack = false;
    for (const InstalledRoot& r : installed) pack = pack || (r.parts.size() > 1 && equalFold(r.parts.front(), file[at]));
    for (bool byName : {false, true}) {
      if (byName && pack) continue;
      std::vector<Landing> on, off;
      for (std::size_t i = 0; i < installed.size(); ++i) {
        const Parts& mod = installed[i].parts;
        if (mod.empty()) continue;
        const std::size_t n = byName ? matchPath(file, at, {mod.back()}) : matchPath(file, at, mod);
        if (n == 0) continue;
        (installed[i].off ? off : on).push_back({i, Parts(file.begin() + static_cast<std::ptrdiff_t>(at + n), file.end())});
      }
      if (on.size() == 1) return on.front();
      if (on.size() > 1) return std::nullopt;
      if (off.size() == 1) return off.front();
      if (off.size() > 1) return std::nullopt;
    }
  }
  return std::nullopt;
}
