#include "mods_path.h"

#include <cstring>
#include <mutex>
#include <shared_mutex>

#include "paths.h"
#include "platform/platform.h"

const char kOffPrefix[] = ".burrow-off-";

bool hasOffPrefix(const std::string& name) {
  return name.compare(0, std::strlen(kOffPrefix), kOffPrefix) == 0;
}

std::string detect(Context& ctx) {
  // Held through the whole search, so that a scan storing a new path waits
  // for searches under way.
  std::shared_lock lock(ctx.pathLock);
  if (!ctx.currentMods.empty()) return ctx.currentMods;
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
  if (name.empty() || name.front() == '.') return false;
  if (name != native::base(name)) return false;
  platform::Status st = platform::ownStatus(native::join({mods, name}));
  if (st.err) return st.err.notExist;
  return (st.kind & platform::kFolder) != 0;
}

void storeModsPath(Context& ctx, const std::string& path) {
  std::unique_lock lock(ctx.pathLock);
  ctx.currentMods = path;
}
