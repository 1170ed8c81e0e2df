#include "set_settings.h"

#include <map>
#include <set>

#include "manifest.h"
#include "members.h"
#include "mods_path.h"
#include "own_names.h"
#include "paths.h"
#include "tree.h"

namespace {

const char kNotModFolder[] = "只支持独立模组目录";
const char kFolderChanged[] = "目录已变动，请重新扫描";
const char kUnreadable[] = "无法读取模组的设置文件：";

// The mod's folder as it stands before the switch: its plain name, or
// switched off when only that stands.
std::string folderNow(const std::string& mods, const std::string& dir) {
  const std::string plain = native::join({mods, dir});
  return exists(plain) ? plain : native::join({mods, switchedOff(dir)});
}

}  // namespace

std::string slashed(const std::string& dir) {
  std::string out = dir;
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

Refusal configOf(const std::string& mods, const SetMod& m, ModConfig& out) {
  if (!valid(mods, m.dir)) return Refusal(kNotModFolder).about(m.dir);
  out = readConfig(folderNow(mods, m.dir));
  if (out.err) return out.err.notExist && !out.found ? Refusal(kFolderChanged) : Refusal(kUnreadable + m.dir);
  return {};
}

namespace {

Refusal saveLeft(ChangeRun& run, const std::string& settings, const SetSide& leave, bool dry,
                     SettingsPlan& plan) {
  settleStore(settings, leave.set);
  const std::string store = storePath(settings, leave.set);
  std::vector<Copy> old;
  if (Refusal no = readStore(store, old)) return no;
  std::vector<Copy> fresh;
  std::set<std::string> ids;
  for (const SetMod& m : leave.mods) {
    if (!ids.insert(idKey(m.id)).second) continue;
    ModConfig c;
    if (Refusal no = configOf(run.mods(), m, c)) return no;
    if (!c.found) continue;
    fresh.push_back({m.id, m.name, slashed(m.dir), c.file, std::move(c.bytes)});
  }
  plan.saved = fresh.size();
  // A copy of a mod not installed now, or installed without the file, stays.
  std::set<std::string> taken;
  for (const Copy& c : fresh) taken.insert(idKey(c.id));
  for (Copy& c : old)
    if (!taken.count(idKey(c.id))) fresh.push_back(std::move(c));
  if (dry || fresh == old) return {};
  std::string stage;
  if (Refusal no = run.stageIn(settings, stage)) return no;
  if (platform::Error e = writeStore(stage, fresh)) return "无法保存设置：" + e.message;
  if (exists(store)) run.planRename(store, native::join({settings, ".burrow-old-" + run.id()}));
  run.planRename(stage, store, true);
  return {};
}

Refusal writeEntered(ChangeRun& run, const std::string& settings, const SetSide& enter, bool dry,
                         SettingsPlan& plan) {
  settleStore(settings, enter.set);
  std::vector<Copy> copies;
  if (Refusal no = readStore(storePath(settings, enter.set), copies)) return no;
  std::map<std::string, const SetMod*> byId;
  for (const SetMod& m : enter.mods) byId.emplace(idKey(m.id), &m);
  std::string stage, backup;
  std::set<std::string> dirs;
  for (Copy& c : copies) {
    auto at = byId.find(idKey(c.id));
    if (at == byId.end()) {
      c.bytes.clear();
      plan.kept.push_back(std::move(c));
      continue;
    }
    const SetMod& m = *at->second;
    ModConfig now;
    if (Refusal no = configOf(run.mods(), m, now)) return no;
    if (!dirs.insert(slashed(m.dir)).second) return kFolderChanged;
    ++plan.written;
    if (dry || (now.found && now.bytes == c.bytes)) continue;
    // Where the file goes once the folder is switched on.
    const std::string target = native::join({run.mods(), m.dir, now.found ? now.file : c.file});
    if (stage.empty())
      if (Refusal no = run.stage(stage)) return no;
    const std::string staged = native::join({stage, std::to_string(plan.written)});
    if (platform::Error e = platform::writeFile(staged, c.bytes, true)) return "无法写入临时目录：" + e.message;
    if (now.found) {
      if (backup.empty())
        if (Refusal no = run.backupFolder(backup)) return no;
      run.planRename(target, native::join({backup, m.dir, now.file}));
    }
    run.planRename(staged, target, true);
  }
  return {};
}

}  // namespace

bool decodeSetSide(const nlohmann::json& v, SetSide& out) {
  if (!v.is_object()) return false;
  out = {};
  for (const auto& [k, x] : v.items()) {
    if (x.is_null()) continue;
    if (equalFold(k, "set")) {
      if (!x.is_string()) return false;
      out.set = x.get<std::string>();
    } else if (equalFold(k, "mods")) {
      if (!x.is_array()) return false;
      for (const auto& e : x) {
        if (!e.is_object()) return false;
        SetMod m;
        for (const auto& [f, y] : e.items()) {
          std::string* into = equalFold(f, "UniqueID") ? &m.id : equalFold(f, "Name") ? &m.name
                              : equalFold(f, "dir")    ? &m.dir
                                                       : nullptr;
          if (into && !y.is_null() && !decodeText(y, *into)) return false;
        }
        out.mods.push_back(std::move(m));
      }
    }
  }
  return true;
}

Refusal planSettings(ChangeRun& run, const std::string& settings, const SetSide& leave, const SetSide& enter,
                     bool dry, SettingsPlan& plan) {
  for (const SetSide* side : {&leave, &enter})
    if (!side->set.empty() && !storeKey(side->set)) return kBadStoreKey;
  if (!leave.set.empty())
    if (Refusal no = saveLeft(run, settings, leave, dry, plan)) return no;
  // The set left and entered the same: the settings on disk are its own.
  if (!enter.set.empty() && enter.set != leave.set) return writeEntered(run, settings, enter, dry, plan);
  return {};
}
