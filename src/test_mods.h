// The fixture of the tests of changes to the Mods folder on the in-memory
// platform: a scanned game folder, mods put in as files, the tree taken as
// a whole, and a change stopped at every step it takes.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "change.h"
#include "install_run.h"
#include "manifest.h"
#include "mods_path.h"
#include "paths.h"
#include "platform/memory.h"
#include "test_memory.h"

namespace testmods {

namespace memory = platform::memory;

inline std::string manifest(const std::string& id, const std::string& version) {
  return "{\"UniqueID\": \"" + id + "\", \"Version\": \"" + version + "\"}";
}

// How the trials of everyStep came out.
struct Steps {
  int trials = 0, before = 0, after = 0;
  std::vector<std::string> neither, lost;  // which step, for the failure message
};

class ModsOnMemory : public testmemory::OnMemory {
 protected:
  void SetUp() override {
    OnMemory::SetUp();
    mods = installGame();
    storeModsPath(ctx, mods);
    memory::addFolder(at("state"));
    ctx.statePath = at("state/burrow.json");
  }

  std::string in(const std::string& rel) const { return native::join({mods, native::clean(rel)}); }
  void put(const std::string& rel, const std::string& text) const { memory::addFile(at("Stardew Valley/Mods/" + rel), text); }
  // A mod with a manifest and a file of its own, text unique to it.
  void mod(const std::string& rel, const std::string& id, const std::string& version = "1.0") const {
    put(rel + "/manifest.json", manifest(id, version));
    put(rel + "/own.txt", rel + " " + version);
  }
  std::string journal() const { return journalPath(ctx); }

  // Every entry of the game folder and of the sets' settings stores in the
  // state folder ("settings/..."): folders as "/", files as their bytes.
  std::map<std::string, std::string> tree() const {
    std::map<std::string, std::string> out;
    const std::string game = native::parent(mods), state = native::parent(ctx.statePath);
    for (const std::string& p : memory::paths()) {
      std::string rel = native::relative(game, p);
      if (rel.empty() && native::relative(state, p).rfind("settings", 0) == 0) rel = native::relative(state, p);
      if (rel.empty() || rel == ".") continue;
      platform::Status st = platform::ownStatus(p);
      out[rel] = st.kind == platform::kFolder ? "/" : (st.kind & platform::kLink) ? "->" : "=" + memory::bytesOf(p);
    }
    return out;
  }

  static Incoming incoming(const std::string& id, const std::string& version,
                           std::map<std::string, std::string> content = {}, const std::string& folder = "New") {
    content["manifest.json"] = manifest(id, version);
    return {id, id, version, folder, [content](const std::string& stage) {
              for (const auto& [rel, text] : content) {
                const std::string p = native::join({stage, native::clean(rel)});
                if (platform::Error e = platform::makeFolders(native::parent(p))) return e.message;
                if (platform::Error e = platform::writeFile(p, text, false)) return e.message;
              }
              return std::string();
            }};
  }

  // An install's answer as the endpoints give it.
  static nlohmann::json answer(const Refusal& no, const InstallReport& report) {
    if (no) return {{"error", no.text()}};
    return {{"ok", true}, {"changes", report.changes}};
  }

  // One root of an archive at prefix, its files written as an archive's
  // are: into the stage, or over the installed copy when asked.
  nlohmann::json installRoot(const std::string& prefix, const std::string& manifestText,
                             const std::map<std::string, std::string>& files) {
    ChangeRun run(ctx, mods, ChangeKind::Install);
    if (run.refusal()) return {{"error", run.refusal().text()}};
    std::vector<std::string> names;
    for (const auto& [rel, text] : files) names.push_back(rel);
    PlanInput plan{{{splitEntry(prefix).parts, *readManifest(manifestText), names}}, {}, "x"};
    InstallReport report;
    Source source{[files](const std::string& folder, const Respell& over) {
      for (const auto& [rel, text] : files) {
        const std::string p = native::join({folder, native::clean(over ? over(rel) : rel)});
        platform::Error e = platform::makeFolders(native::parent(p));
        if (!e) e = platform::removeFile(p);
        if (!e) e = platform::writeFile(p, text, false);
        if (e) return e.message;
      }
      return std::string();
    }};
    return answer(installPlan(run, plan, {source}, nullptr, false, report), report);
  }

  nlohmann::json install(std::vector<Incoming> mods_in, ChangeKind kind = ChangeKind::Install,
                         Renamer rename = platform::moveFolder) {
    ChangeRun run(ctx, mods, kind, std::move(rename));
    if (run.refusal()) return {{"error", run.refusal().text()}};
    InstallReport report;
    return answer(installMods(run, std::move(mods_in), report), report);
  }

  // What sets a tree apart from both: its entries that are in neither, and
  // those of before it lacks.
  static std::string differences(const std::map<std::string, std::string>& now,
                                 const std::map<std::string, std::string>& before,
                                 const std::map<std::string, std::string>& after) {
    std::string out;
    for (const auto& [p, v] : now) {
      auto b = before.find(p), a = after.find(p);
      if ((b == before.end() || b->second != v) && (a == after.end() || a->second != v)) out += " +" + p;
    }
    for (const auto& [p, v] : before)
      if (!now.count(p)) out += " -" + p;
    for (const auto& [p, v] : after)
      if (!now.count(p) && !before.count(p)) out += " ~" + p;
    return out.size() > 300 ? out.substr(0, 300) + "..." : out;
  }

  // The act run whole once from what arrange makes, then once for every
  // call it makes that changes the tree: that call failing, and with
  // After::Stop every later one too, as if the process had ended there;
  // then the next start's roll-back. Each time the tree must be exactly as
  // before the act or as after it, with no file of before gone.
  Steps everyStep(const std::function<void()>& arrange, const std::function<void()>& act,
                  memory::After after = memory::After::Stop) {
    arrange();
    const auto before = tree();
    const std::size_t start = memory::changingCalls();
    act();
    const std::size_t steps = memory::changingCalls() - start;
    const auto changed = tree();
    Steps s;
    for (std::size_t n = 1; n <= steps; ++n) {
      SetUp();
      arrange();
      memory::failNth(n, after);
      act();
      memory::clearFailures();
      recoverChanges(ctx);
      const auto now = tree();
      const std::string what = "failed at step " + std::to_string(n) + " of " + std::to_string(steps);
      ++s.trials;
      std::set<std::string> present;
      for (const auto& [p, v] : now) present.insert(v);
      for (const auto& [p, v] : before)
        if (v != "/" && !present.count(v)) s.lost.push_back(what + ": " + p);
      if (now == before) ++s.before;
      else if (now == changed) ++s.after;
      else s.neither.push_back(what + differences(now, before, changed));
    }
    return s;
  }

  Context ctx;
  std::string mods;
};

// The trials all came out whole, some before and some after.
#define EXPECT_WHOLE(steps)                                                      \
  do {                                                                           \
    const testmods::Steps& s_ = (steps);                                         \
    EXPECT_GT(s_.trials, 0);                                                     \
    EXPECT_EQ(s_.neither, std::vector<std::string>{});                           \
    EXPECT_EQ(s_.lost, std::vector<std::string>{});                              \
    EXPECT_EQ(s_.before + s_.after, s_.trials);                                  \
  } while (0)

}  // namespace testmods
