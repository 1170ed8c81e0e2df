#include "mods_path.h"

#include <mutex>
#include <shared_mutex>
#include <vector>

#include "members.h"
#include "paths.h"
#include "platform/platform.h"

namespace {

std::vector<std::string> partsOf(const std::string& name) {
  std::vector<std::string> parts(1);
  for (char c : name) {
    if (native::separates(c)) {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  return parts;
}

// The name rule's textual steps for one part.
bool plainPart(const std::string& part) {
  return !part.empty() && part.front() != '.' && part == native::base(part);
}

}  // namespace

const char kPathChanged[] = "路径已变动，请重新扫描";

bool scannedMods(Context& ctx, const std::string& path) {
  // Byte for byte: the page must be looking at the very folder it scanned.
  return installed(path) && detect(ctx) == path;
}

std::string detect(Context& ctx) {
  // Held through the whole search, so that a scan storing a new path waits
  // for searches under way.
  std::shared_lock lock(ctx.pathLock);
  if (!ctx.currentMods.empty()) return ctx.currentMods;
  return findInstalled();
}

std::string findInstalled() {
  for (const std::string& candidate : platform::modsCandidates()) {
    if (installed(candidate)) return candidate;
  }
  return "";
}

bool installed(const std::string& path) {
  if (!native::absolute(path)) return false;
  if (!equalFold(native::base(path), "Mods")) return false;
  platform::Status own = platform::ownStatus(path);
  if (own.err || !(own.kind & platform::kFolder)) return false;
  const std::string game = native::parent(path);
  for (const std::string& launcher : platform::launcherNames()) {
    platform::Status st = platform::targetStatus(native::join({game, launcher}));
    if (!st.err && st.kind == 0) return true;
  }
  return false;
}

bool valid(const std::string& mods, const std::string& name) {
  const std::vector<std::string> parts = partsOf(name);
  if (parts.size() > kMaxFolderDepth) return false;
  for (const std::string& part : parts) {
    if (!plainPart(part)) return false;
  }
  std::string folder = mods;
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    folder = native::join({folder, parts[i]});
    platform::Status st = platform::ownStatus(folder);
    if (st.err || !(st.kind & platform::kFolder)) return false;
  }
  platform::Status st = platform::ownStatus(native::join({folder, parts.back()}));
  if (st.err) return st.err.notExist;
  return (st.kind & platform::kFolder) != 0;
}

std::string namedMods(const std::string& statePath) {
  platform::Contents c = platform::readFile(statePath);
  if (c.err) return "";
  const std::string path = textMember(membersOf(c.bytes), "path");
  if (path.empty() || !native::absolute(path)) return "";
  const std::string clean = native::clean(path), inner = native::join({clean, "Mods"});
  return !installed(clean) && installed(inner) ? inner : clean;
}

void storeModsPath(Context& ctx, const std::string& path) {
  std::unique_lock lock(ctx.pathLock);
  ctx.currentMods = path;
}
