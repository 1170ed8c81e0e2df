#include "install_plan.h"

#include <map>
#include <set>

#include "carry_plan.h"
#include "own_names.h"
#include "paths.h"

namespace {

const char kDuplicates[] = "已装多个同 ID 副本，请先处理重复：";
const char kSameIdTwice[] = "压缩包里有两个模组的 ID 相同：";
const char kNameTaken[] = "已有同名目录，未安装：";
const char kBadFolderName[] = "模组目录名无法使用：";
const char kNoManifest[] = "压缩包里没有模组清单";
const char kContentPatcher[] = "Pathoschild.ContentPatcher";

std::set<std::string> foldedSet(const std::vector<std::string>& files) {
  std::set<std::string> out;
  for (const std::string& f : files) out.insert(foldCase(f));
  return out;
}

// Whether the root is an add-on to the installed mod rather than a whole
// version of it: it lacks a file the installed copy has and needs to load
// (the EntryDll either manifest names, content.json), or it is the same
// version and lacks files the installed copy has besides the player's own.
// Replacing the mod with it would break the mod or drop its files.
bool laysOver(const PlanRoot& r, const ManifestInfo& installed, const std::vector<std::string>& installedFiles) {
  const std::set<std::string> shipped = foldedSet(r.files), present = foldedSet(installedFiles);
  auto lacks = [&](const std::string& file) {
    return !file.empty() && present.count(foldCase(file)) && !shipped.count(foldCase(file));
  };
  if (lacks(r.info.entryDll) || lacks(installed.entryDll) || lacks("content.json")) return true;
  if (idKey(r.info.version) != idKey(installed.version)) return false;
  for (const std::string& f : installedFiles) {
    if (!isPlayerFile(f) && !shipped.count(foldCase(f))) return true;
  }
  return false;
}

// The file a root with no installed mod to lay over lacks to load: the
// EntryDll it names, a Content Patcher pack's content.json; "" when none.
std::string missingToLoad(const PlanRoot& r) {
  const std::set<std::string> shipped = foldedSet(r.files);
  if (!r.info.entryDll.empty() && !shipped.count(foldCase(r.info.entryDll))) return r.info.entryDll;
  if (idKey(r.info.contentPackFor) == idKey(kContentPatcher) && !shipped.count("content.json")) return "content.json";
  return "";
}

bool isOff(const Parts& parts) {
  for (const std::string& p : parts) {
    if (hasOffPrefix(p)) return true;
  }
  return false;
}

bool usableName(const std::string& name, const NameRules& rules) {
  return !name.empty() && name.front() != '.' && name == native::base(name) && name == winpath::base(name) &&
         nameFault(name, rules).empty();
}

std::string folded(const Parts& parts) { return foldCase(slashJoin(parts)); }

struct Matching {
  std::vector<InstalledRoot> views;                    // every installed root, for landings
  std::map<std::string, std::vector<std::size_t>> byKey;  // readable ones by ID key
};

Matching matching(const std::vector<ModRoot>& installed) {
  Matching m;
  for (std::size_t i = 0; i < installed.size(); ++i) {
    Parts parts = relParts(installed[i].rel);
    if (installed[i].info) m.byKey[idKey(installed[i].info->id)].push_back(i);
    m.views.push_back({std::move(parts), false});
    m.views.back().off = isOff(m.views.back().parts);
  }
  return m;
}

// Each root to the installed mod of its ID: the one copy, or the one
// switched on beside switched-off ones.
Refusal matchRoots(const PlanInput& in, const PlanWorld& world, const Matching& m, Placement& out) {
  std::set<std::string> keys;
  for (const PlanRoot& r : in.roots) {
    const std::string key = idKey(r.info.id);
    if (!keys.insert(key).second) return kSameIdTwice + r.info.id;
    Placement::Root root;
    auto found = m.byKey.find(key);
    if (found != m.byKey.end()) {
      std::vector<std::size_t> on, off;
      for (std::size_t i : found->second) (m.views[i].off ? off : on).push_back(i);
      if (found->second.size() > 1 && on.size() != 1) {
        std::string list;
        for (std::size_t i : found->second) list += (list.empty() ? "" : "、") + world.installed[i].rel;
        return kDuplicates + list;
      }
      const std::size_t pick = on.empty() ? off.front() : on.front();
      root.target = m.views[pick].parts;
      root.old = true;
      root.from = world.installed[pick].info->version;
      for (std::size_t i : off) {
        if (i != pick) root.spare.push_back(slashJoin(m.views[i].parts));
      }
      const ManifestInfo& installed = *world.installed[pick].info;
      if (!in.whole && world.filesOf && laysOver(r, installed, world.filesOf(pick))) root.over = installed;
    } else if (std::string file = in.whole ? "" : missingToLoad(r); !file.empty()) {
      return (r.info.name.empty() ? r.info.id : r.info.name) + " 缺少 " + file + "，不是完整的模组，也没有可覆盖的已装版本";
    }
    out.roots.push_back(std::move(root));
  }
  return {};
}

// The one pack folder in Mods that holds every updated part, or "". Files
// laid over a mod say nothing of the pack it is in.
std::string homePack(const Placement& out) {
  std::string home;
  for (const Placement::Root& r : out.roots) {
    if (!r.old || r.over) continue;
    if (r.target.size() < 2 || (!home.empty() && !equalFold(home, r.target.front()))) return "";
    home = r.target.front();
  }
  return home;
}

// New packs whole at the top of Mods, then each other new root in a folder
// of its own: beside its siblings when they live in one pack folder.
Refusal placeNew(const PlanInput& in, const PlanWorld& world, Placement& out) {
  std::vector<Parts> prefixes;
  for (const PlanRoot& r : in.roots) prefixes.push_back(r.prefix);
  std::set<std::string> names;
  auto claim = [&](const Parts& target) -> Refusal {
    const std::string& name = target.back();
    if (!usableName(name, world.rules)) return kBadFolderName + name;
    // The switched-off form of the name counts too: switching either on
    // later would find the other in its way.
    Parts off = target;
    off.back() = kOffPrefix + off.back();
    if (world.occupied(target) || world.occupied(off) || !names.insert(folded(target)).second)
      return kNameTaken + name;
    return {};
  };
  for (const std::string& folder : packFolders(prefixes)) {
    std::vector<std::size_t> members;
    bool installed = false;
    for (std::size_t i = 0; i < in.roots.size(); ++i) {
      if (in.roots[i].prefix.size() < 2 || !equalFold(in.roots[i].prefix.front(), folder)) continue;
      members.push_back(i);
      installed = installed || out.roots[i].old;
    }
    if (installed) continue;
    if (Refusal no = claim({folder})) return no;
    for (std::size_t i : members) {
      out.roots[i].target = in.roots[i].prefix;
      out.roots[i].pack = out.packs.size();
    }
    out.packs.push_back({folder, {}});
  }
  const std::string home = homePack(out);
  for (std::size_t i = 0; i < in.roots.size(); ++i) {
    Placement::Root& r = out.roots[i];
    if (r.old || r.pack != kNone) continue;
    const std::string name = in.roots[i].prefix.empty() ? in.stem : in.roots[i].prefix.back();
    r.target = home.empty() ? Parts{name} : Parts{home, name};
    if (Refusal no = claim(r.target)) return no;
  }
  if (home.empty()) return {};
  // The pack's installed parts that the new version no longer has.
  std::set<std::string> keys;
  for (const PlanRoot& r : in.roots) keys.insert(idKey(r.info.id));
  for (const ModRoot& m : world.installed) {
    Parts parts = relParts(m.rel);
    if (!m.info || parts.size() < 2 || !equalFold(parts.front(), home) || isOff(parts)) continue;
    if (!keys.count(idKey(m.info->id))) out.left.push_back(slashJoin(parts));
  }
  return {};
}

// Each loose file: part of a new pack, into the installed mod it names, or
// nowhere.
void placeLoose(const PlanInput& in, const PlanWorld& world, const Matching& m, Placement& out) {
  for (std::size_t f = 0; f < in.loose.size(); ++f) {
    const Parts& parts = in.loose[f];
    bool packed = false;
    for (Placement::Pack& p : out.packs) {
      if (parts.size() < 2 || !equalFold(parts.front(), p.folder)) continue;
      p.loose.push_back(f);
      packed = true;
    }
    if (packed) continue;
    std::optional<Landing> l = overlayLanding(parts, m.views);
    if (!l || !world.installed[l->root].info) {
      out.ignored.push_back(f);
      continue;
    }
    bool into = false;
    for (Placement::Root& r : out.roots) {
      if (!r.old || folded(r.target) != folded(m.views[l->root].parts)) continue;
      r.overlay.push_back(f);
      r.overlayRest.push_back(l->rest);
      into = true;
    }
    if (into) continue;
    auto o = out.overlays.begin();
    while (o != out.overlays.end() && o->installed != l->root) ++o;
    if (o == out.overlays.end()) {
      out.overlays.push_back({l->root, m.views[l->root].parts, *world.installed[l->root].info, {}, {}});
      o = out.overlays.end() - 1;
    }
    o->files.push_back(f);
    o->rest.push_back(l->rest);
  }
}

}  // namespace

Parts relParts(const std::string& rel) {
  Parts parts;
  std::string part;
  for (char c : rel) {
    if (native::separates(c)) {
      if (!part.empty()) parts.push_back(std::move(part));
      part.clear();
    } else {
      part += c;
    }
  }
  if (!part.empty()) parts.push_back(std::move(part));
  return parts;
}

std::string slashJoin(const Parts& parts) {
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : "/") + p;
  return out;
}

Placement placeArchive(const PlanInput& in, const PlanWorld& world) {
  Placement out;
  const Matching m = matching(world.installed);
  if ((out.refusal = matchRoots(in, world, m, out))) return out;
  if ((out.refusal = placeNew(in, world, out))) return out;
  placeLoose(in, world, m, out);
  if (out.roots.empty() && out.overlays.empty()) out.refusal = kNoManifest;
  return out;
}
