#include "mod_roots.h"

#include "own_names.h"
#include "paths.h"
#include "platform/platform.h"

namespace {

void below(const std::string& base, const std::string& folder, bool hidden, bool top,
           std::vector<ModRoot>& out) {
  platform::Listing l = platform::listFolder(folder);
  if (!top) {
    for (const platform::Entry& e : l.entries) {
      if (e.kind == 0 && !e.err && equalFold(e.name, "manifest.json")) {
        platform::Contents c =
            platform::readFile(native::join({folder, e.name}), platform::kReadLimit, platform::Links::Refuse);
        ModRoot r{folder, native::relative(base, folder), std::nullopt};
        if (!c.err) r.info = readManifest(c.bytes);
        out.push_back(std::move(r));
        return;
      }
    }
  }
  for (const platform::Entry& e : l.entries) {
    if (e.err || e.kind != platform::kFolder) continue;
    if (!hidden && e.name.front() == '.' && !hasOffPrefix(e.name)) continue;
    below(base, native::join({folder, e.name}), hidden, false, out);
  }
}

}  // namespace

std::vector<ModRoot> modRoots(const std::string& base, bool hidden) {
  std::vector<ModRoot> out;
  below(base, base, hidden, true, out);
  return out;
}
