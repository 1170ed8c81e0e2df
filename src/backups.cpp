#include "backups.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <map>

#include "encode.h"
#include "members.h"
#include "mod_roots.h"
#include "mods_path.h"
#include "paths.h"
#include "platform/platform.h"
#include "toggle.h"
#include "tree.h"

const char kBackupFolder[] = ".burrow-backup";

namespace {

// "20261222-113005" or "20261222-113005-2" to "2026-12-22 11:30:05".
std::string timeOf(const std::string& stamp) {
  if (stamp.size() < 15 || stamp[8] != '-') return "";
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

}  // namespace

std::vector<Backup> backupsIn(const std::string& mods) {
  const std::string base = native::join({mods, kBackupFolder});
  std::vector<platform::Entry> stamps;
  for (platform::Entry& e : platform::listFolder(base).entries) {
    if (!e.err && e.kind == platform::kFolder && !timeOf(e.name).empty()) stamps.push_back(std::move(e));
  }
  std::sort(stamps.begin(), stamps.end(),
            [](const platform::Entry& a, const platform::Entry& b) { return orderOf(a.name) > orderOf(b.name); });
  std::vector<Backup> out;
  for (const platform::Entry& s : stamps) {
    const std::string folder = native::join({base, s.name});
    for (ModRoot& r : modRoots(folder, true)) {
      if (!r.info) continue;
      out.push_back({r.path, native::join({s.name, r.rel}), r.rel, timeOf(s.name), std::move(*r.info)});
    }
  }
  return out;
}

std::string freshBackupRoot(const std::string& mods, const Stamp& now) {
  const std::string base = native::join({mods, kBackupFolder});
  // After every folder of the same second, so that it sorts as the newest.
  long last = 0;
  for (const platform::Entry& e : platform::listFolder(base).entries) {
    if (e.name.starts_with(now.folder) && !timeOf(e.name).empty()) last = std::max(last, orderOf(e.name).second);
  }
  return native::join({base, last == 0 ? now.folder : now.folder + "-" + std::to_string(last + 1)});
}

void pruneBackups(const std::string& mods, const std::set<std::string>& keys) {
  const std::string base = native::join({mods, kBackupFolder});
  std::map<std::string, std::size_t> seen;
  for (const Backup& b : backupsIn(mods)) {
    const std::string key = idKey(b.info.id);
    if (!keys.count(key) || ++seen[key] <= kBackupsKept) continue;
    if (native::relative(base, b.path).empty()) continue;
    if (removeTree(b.path)) continue;
    for (std::string up = native::parent(b.path); up != base && !native::relative(base, up).empty();
         up = native::parent(up)) {
      platform::Listing l = platform::listFolder(up);
      if (l.err || !l.entries.empty() || platform::removeFolder(up)) break;
    }
  }
}

std::string handleBackups(const Request& req) {
  Context& ctx = req.ctx;
  Members m = membersOf(req.bytes);
  const std::string path = textMember(m, "path"), id = textMember(m, "id");
  if (!scannedMods(ctx, path)) return encode(errorAnswer(kPathChanged));
  nlohmann::json list = nlohmann::json::array();
  const std::string key = idKey(id);
  for (const Backup& b : backupsIn(path)) {
    if (idKey(b.info.id) != key) continue;
    list.push_back({{"dir", b.dir}, {"version", b.info.version}, {"time", b.time}, {"name", b.info.name}});
  }
  return encode(nlohmann::json{{"backups", std::move(list)}});
}
