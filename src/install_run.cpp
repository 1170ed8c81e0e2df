#include "install_run.h"

#include <map>
#include <memory>
#include <optional>
#include <set>

#include "backups.h"
#include "carry_plan.h"
#include "mod_roots.h"
#include "paths.h"
#include "platform/platform.h"
#include "tree.h"
#include "unpack.h"

namespace {

Parts tail(const Parts& parts, std::size_t from) {
  return Parts(parts.begin() + static_cast<std::ptrdiff_t>(std::min(from, parts.size())), parts.end());
}

std::string nativeRel(const Parts& parts) { return native::join(parts); }

// One folder the change stages and renames into its place.
struct Job {
  Parts target;      // below Mods
  bool old = false;  // replaces the folder there, which goes into the backup
  std::function<Refusal(const std::string& stage)> fill;
  // Reads what fill writes from the archive, writing nothing.
  std::function<Refusal()> check;
};

// The dry run's reading of a source, or of loose files: each refusal as
// the writing would give it; nothing to read, nothing refused.
Refusal checked(const std::function<Refusal()>& check) { return check ? check() : Refusal(); }
Refusal checkedLoose(const LooseCheck& check, const std::vector<std::size_t>& files) {
  for (std::size_t f : files) {
    if (Refusal no = check ? check(f) : Refusal()) return no;
  }
  return {};
}

struct Jobs {
  std::vector<Job> jobs;
  nlohmann::json changes = nlohmann::json::array();
  std::set<std::string> keys;  // the mods whose backups are pruned
};

// kind: what the change does to its folder, as the answer names it.
nlohmann::json changeOf(const char* kind, const Parts& target, const ManifestInfo& info, const nlohmann::json& from,
                        const std::vector<std::string>& kept) {
  return {{"kind", kind},   {"dir", nativeRel(target)}, {"id", info.id},  {"name", info.name},
          {"from", from},   {"to", info.version},       {"kept", kept}};
}

const char* kindOf(const Placement::Root& r) {
  return r.over ? "overlay" : r.old ? "update" : r.pack != kNone ? "part" : "new";
}

// The folder's files, each path spelled as the folder spells it.
Respell spellingOf(const std::string& folder) {
  return [shipped = std::make_shared<Shipped>(filesBelow(folder))](const std::string& rel) { return shipped->spell(rel); };
}

// Loose file i written below folder, its path spelled as the folder spells it when spell is given.
Refusal writeLoose(const LooseWriter& loose, std::size_t i, const Parts& rest, const std::string& folder,
                   const Respell& spell) {
  return loose(i, spell ? relParts(spell(slashJoin(rest))) : rest, folder);
}

// Each root that is not part of a new pack: its own files, the player's
// kept ones, and the loose files the archive lays over it. A root laid over
// the installed mod is written on a copy of it, nothing removed.
void rootJobs(const std::string& mods, const PlanInput& in, const Placement& pl, const std::vector<Source>& sources,
              const LooseWriter& loose, const LooseCheck& looseCheck, Jobs& out) {
  for (std::size_t i = 0; i < pl.roots.size(); ++i) {
    const Placement::Root& r = pl.roots[i];
    const ManifestInfo& info = r.over ? *r.over : in.roots[i].info;
    const std::string old = below(mods, r.target);
    out.keys.insert(idKey(info.id));
    CarryPlan carry;
    if (r.old && !r.over) carry = carryPlan(playerFiles(old), Shipped(in.roots[i].files));
    nlohmann::json change = changeOf(kindOf(r), r.target, info, r.old ? nlohmann::json(r.from) : nlohmann::json(), carry.kept);
    if (r.over) change["overlay"] = in.roots[i].files.size() + r.overlay.size();
    if (!r.spare.empty()) change["spare"] = r.spare;
    out.changes.push_back(std::move(change));
    if (r.pack != kNone) continue;
    out.jobs.push_back({r.target, r.old, [&r, &src = sources[i], &loose, old, carry](const std::string& stage) -> Refusal {
                          Respell spell;
                          if (r.over) {
                            if (platform::Error e = copyTree(old, stage)) return "无法复制已装的模组：" + e.message;
                            spell = spellingOf(stage);
                          }
                          if (Refusal no = src.fill(stage, spell)) return no;
                          if (platform::Error e = carryFiles(old, stage, carry))
                            return "无法保留玩家的文件：" + e.message;
                          for (std::size_t k = 0; k < r.overlay.size(); ++k) {
                            if (Refusal no = writeLoose(loose, r.overlay[k], r.overlayRest[k], stage, spell)) return no;
                          }
                          return Refusal();
                        },
                        [&r, &src = sources[i], &looseCheck] {
                          if (Refusal no = checked(src.check)) return no;
                          return checkedLoose(looseCheck, r.overlay);
                        }});
  }
}

// A new pack, written whole: its parts where the archive has them, and its
// loose files (changelogs, readmes).
void packJobs(const PlanInput& in, const Placement& pl, const std::vector<Source>& sources, const LooseWriter& loose,
              const LooseCheck& looseCheck, Jobs& out) {
  for (std::size_t p = 0; p < pl.packs.size(); ++p) {
    out.jobs.push_back({{pl.packs[p].folder}, false, [&in, &pl, &sources, &loose, p](const std::string& stage) -> Refusal {
                          for (std::size_t i = 0; i < pl.roots.size(); ++i) {
                            if (pl.roots[i].pack != p) continue;
                            const std::string folder = below(stage, tail(in.roots[i].prefix, 1));
                            if (platform::Error e = platform::makeFolders(folder))
                              return "无法写入临时目录：" + e.message;
                            if (Refusal no = sources[i].fill(folder, nullptr)) return no;
                          }
                          for (std::size_t f : pl.packs[p].loose) {
                            if (Refusal no = loose(f, tail(in.loose[f], 1), stage)) return no;
                          }
                          return Refusal();
                        },
                        [&pl, &sources, &looseCheck, p] {
                          for (std::size_t i = 0; i < pl.roots.size(); ++i) {
                            if (pl.roots[i].pack != p) continue;
                            if (Refusal no = checked(sources[i].check)) return no;
                          }
                          return checkedLoose(looseCheck, pl.packs[p].loose);
                        }});
  }
}

// Files laid over an installed mod: a copy of it with the files written on
// top, put in its place like an update.
void overlayJobs(const std::string& mods, const Placement& pl, const LooseWriter& loose, const LooseCheck& looseCheck,
                 Jobs& out) {
  for (const Placement::Overlay& o : pl.overlays) {
    out.keys.insert(idKey(o.info.id));
    nlohmann::json change = changeOf("overlay", o.target, o.info, o.info.version, {});
    change["overlay"] = o.files.size();
    out.changes.push_back(std::move(change));
    out.jobs.push_back({o.target, true, [&o, &loose, old = below(mods, o.target)](const std::string& stage) -> Refusal {
                          if (platform::Error e = copyTree(old, stage)) return "无法复制已装的模组：" + e.message;
                          const Respell spell = spellingOf(stage);
                          for (std::size_t k = 0; k < o.files.size(); ++k) {
                            if (Refusal no = writeLoose(loose, o.files[k], o.rest[k], stage, spell)) return no;
                          }
                          return Refusal();
                        },
                        [&o, &looseCheck] { return checkedLoose(looseCheck, o.files); }});
  }
}

// Every job staged and filled, then the renames: each old folder into the
// backup, each stage into its place.
Refusal runJobs(ChangeRun& run, const std::vector<Job>& jobs) {
  std::vector<std::string> stages;
  if (Refusal no = run.stages(jobs.size(), stages)) return no;
  for (std::size_t k = 0; k < jobs.size(); ++k) {
    if (Refusal no = jobs[k].fill(stages[k])) return no;
  }
  for (const Job& j : jobs) {
    if (!j.old) continue;
    std::string backup;
    if (Refusal no = run.backupFolder(backup)) return no;
    run.planRename(below(run.mods(), j.target), below(backup, j.target));
  }
  for (std::size_t k = 0; k < jobs.size(); ++k) run.planRename(stages[k], below(run.mods(), jobs[k].target), true);
  return {};
}

// Whether anything is at parts below Mods, each folder listed once: a pack
// of thousands of new mods costs one listing, not two statuses a mod. A
// folder that can't be listed is asked name by name.
std::function<bool(const Parts&)> occupiedIn(const std::string& mods, const NameRules& rules) {
  auto listed = std::make_shared<std::map<std::string, std::optional<std::set<std::string>>>>();
  auto key = [fold = rules.foldCase](const std::string& name) { return fold ? foldCase(name) : name; };
  return [mods, listed, key](const Parts& parts) {
    const std::string folder = below(mods, Parts(parts.begin(), parts.end() - (parts.empty() ? 0 : 1)));
    auto it = listed->find(folder);
    if (it == listed->end()) {
      platform::Listing l = platform::listFolder(folder);
      std::optional<std::set<std::string>> names;
      if (!l.err || l.err.notExist) {
        names.emplace();
        for (const platform::Entry& e : l.entries) names->insert(key(e.name));
      }
      it = listed->emplace(folder, std::move(names)).first;
    }
    if (parts.empty() || !it->second) return exists(below(mods, parts));
    return it->second->count(key(parts.back())) != 0;
  };
}

PlanWorld worldOf(const std::string& mods) {
  PlanWorld w;
  w.installed = modRoots(mods, false);
  std::vector<std::string> paths;
  for (const ModRoot& r : w.installed) paths.push_back(r.path);
  w.rules = nativeNameRules();
  w.occupied = occupiedIn(mods, w.rules);
  w.filesOf = [paths](std::size_t i) { return filesBelow(paths[i]); };
  return w;
}

nlohmann::json ignoredList(const PlanInput& in, const Placement& pl) {
  nlohmann::json out = nlohmann::json::array();
  for (std::size_t i = 0; i < pl.ignored.size() && i < kIgnoredListed; ++i) out.push_back(slashJoin(in.loose[pl.ignored[i]]));
  return out;
}

}  // namespace

std::string below(const std::string& base, const Parts& parts) {
  std::vector<std::string> all{base};
  all.insert(all.end(), parts.begin(), parts.end());
  return native::join(all);
}

Refusal installPlan(ChangeRun& run, const PlanInput& in, const std::vector<Source>& sources, const LooseWriter& loose,
                    bool dry, InstallReport& out, const LooseCheck& looseCheck) {
  const Placement pl = placeArchive(in, worldOf(run.mods()));
  if (pl.refusal) return pl.refusal;
  Jobs j;
  rootJobs(run.mods(), in, pl, sources, loose, looseCheck, j);
  packJobs(in, pl, sources, loose, looseCheck, j);
  overlayJobs(run.mods(), pl, loose, looseCheck, j);
  out.changes = j.changes;
  for (const std::string& dir : pl.left) out.left.push_back(nativeRel(relParts(dir)));
  out.ignored = ignoredList(in, pl);
  out.loose = pl.ignored.size();
  bool old = false;
  for (const Job& job : j.jobs) old = old || job.old;
  if (dry) {
    // As the change: every file read before the backup folder is asked for.
    for (const Job& job : j.jobs) {
      if (Refusal no = job.check()) return no;
    }
    std::string backup;
    return old ? run.backupFolder(backup) : Refusal();
  }
  if (Refusal no = runJobs(run, j.jobs)) return no;
  run.pruneAfter(std::move(j.keys));
  return run.commit({{"changes", std::move(j.changes)}});
}

Refusal installMods(ChangeRun& run, std::vector<Incoming> incoming, InstallReport& out) {
  PlanInput in;
  in.whole = true;
  std::vector<Source> sources;
  for (Incoming& m : incoming) {
    in.roots.push_back({{m.folder}, {m.id, m.name, m.version}, std::move(m.files)});
    sources.push_back({[fill = std::move(m.fill)](const std::string& folder, const Respell&) { return fill(folder); }});
  }
  return installPlan(run, in, sources, nullptr, false, out);
}
