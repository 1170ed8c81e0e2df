#include "backups.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <utility>

#include "mod_roots.h"
#include "own_names.h"
#include "paths.h"
#include "platform/platform.h"
#include "tree.h"

const char kBackupIsLink[] = "备份目录 .burrow-backup 是链接，未做任何更改";
const char kBackupNotFolder[] = "备份目录 .burrow-backup 不是文件夹，未做任何更改";

namespace {
const char kBackupUnreadable[] = "备份目录 .burrow-backup 无法读取，未做任何更改";
}

namespace {

// "20261222-113005" or "20261222-113005-2" to "2026-12-22 11:30:05".
std::string timeOf(const std::string& stamp) {
  return stamp.substr(0, 4) + "-" + stamp.substr(4, 2) + "-" + stamp.substr(6, 2) + " " + stamp.substr(9, 2) + ":" +
         stamp.substr(11, 2) + ":" + stamp.substr(13, 2);
}

// A backup folder's name as (time, count): changes within one second get
// "-2", "-3"... after the time, and sort after the one without.
std::pair<std::string, long> orderOf(const std::string& name) {
  std::string time = name.substr(0, 15);
  long n = 1;
  if (name.size() > 16 && name[15] == '-') n = std::atol(name.c_str() + 16);
  return {time, n};
}

// The stamp folders of the backup folder, real folders only, newest first;
// none when the backup folder itself is a link.
std::vector<std::string> stampsIn(const std::string& mods) {
  std::vector<std::string> out;
  if (!backupFolderUsable(mods)) return out;
  for (const platform::Entry& e : platform::listFolder(native::join({mods, kBackupFolder})).entries) {
    if (!e.err && e.kind == platform::kFolder && isStampName(e.name)) out.push_back(e.name);
  }
  std::sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) { return orderOf(a) > orderOf(b); });
  return out;
}

std::string trashName(const std::string& base) {
  std::string path;
  const Stamp now = stampNow();
  for (int n = 1; path.empty() || exists(path); ++n)
    path = native::join({base, kTrashPrefix + now.folder + "-" + std::to_string(n)});
  return path;
}

}  // namespace

const char* backupFolderFault(const std::string& mods) {
  platform::Status st = platform::ownStatus(native::join({mods, kBackupFolder}));
  if (st.err) return st.err.notExist ? nullptr : kBackupUnreadable;
  if (st.kind & platform::kLink) return kBackupIsLink;
  return st.kind == platform::kFolder ? nullptr : kBackupNotFolder;
}

bool backupFolderUsable(const std::string& mods) { return !backupFolderFault(mods); }

std::vector<Backup> backupsIn(const std::string& mods) {
  const std::string base = native::join({mods, kBackupFolder});
  std::vector<Backup> out;
  for (const std::string& s : stampsIn(mods)) {
    for (ModRoot& r : modRoots(native::join({base, s}), true)) {
      if (!r.info) continue;
      out.push_back({r.path, native::join({s, r.rel}), r.rel, timeOf(s), std::move(*r.info)});
    }
  }
  return out;
}

std::string freshBackupRoot(const std::string& mods, const Stamp& now) {
  const std::string base = native::join({mods, kBackupFolder});
  // After every folder of the same second, so that it sorts as the newest.
  long last = 0;
  for (const platform::Entry& e : platform::listFolder(base).entries) {
    if (e.name.starts_with(now.folder) && isStampName(e.name)) last = std::max(last, orderOf(e.name).second);
  }
  std::string root;
  for (long n = last; root.empty() || exists(root); ++n)
    root = native::join({base, n == 0 ? now.folder : now.folder + "-" + std::to_string(n + 1)});
  return root;
}

void pruneBackups(const std::string& mods, const std::set<std::string>& keys) {
  const std::string base = native::join({mods, kBackupFolder});
  if (!backupFolderUsable(mods)) return;
  std::map<std::string, std::size_t> seen;
  for (const Backup& b : backupsIn(mods)) {
    const std::string key = idKey(b.info.id);
    if (!keys.count(key) || ++seen[key] <= kBackupsKept) continue;
    const std::string trash = trashName(base);
    if (platform::moveFolder(b.path, trash)) continue;
    removeEmptyUpTo(native::parent(b.path), base);
  }
  tidyBackups(mods);
}

void tidyBackups(const std::string& mods) {
  if (!backupFolderUsable(mods)) return;
  const std::string base = native::join({mods, kBackupFolder});
  for (const platform::Entry& e : platform::listFolder(base).entries) {
    if (e.err || e.kind != platform::kFolder) continue;
    const std::string path = native::join({base, e.name});
    if (isTrashName(e.name)) removeTree(path);
    if (isStampName(e.name)) removeEmptyFolders(path);
  }
}
