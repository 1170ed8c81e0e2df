#include "install.h"

#include <map>
#include <mutex>
#include <set>

#include "backups.h"
#include "encode.h"
#include "entry_name.h"
#include "members.h"
#include "mod_roots.h"
#include "mods_path.h"
#include "multipart.h"
#include "paths.h"
#include "platform/platform.h"
#include "toggle.h"
#include "tree.h"
#include "unpack.h"
#include "walk.h"

namespace {

const char kDuplicates[] = "已装多个同 ID 副本，请先处理重复：";
const char kSameIdTwice[] = "压缩包里有两个模组的 ID 相同：";
const char kNameTaken[] = "已有同名目录，未安装：";
const char kBadFolderName[] = "模组目录名无法使用：";
const char kNoUpload[] = "没有收到可读取的压缩包";
const char kNoBackup[] = "找不到这个备份，请刷新后再试";

std::string slashed(std::string rel) {
  for (char& c : rel) {
    if (c == '\\') c = '/';
  }
  return rel;
}

std::string writeFailure(const platform::Error& e) { return "无法写入临时目录：" + e.message; }

// The archive's file name without its folders and ".zip".
std::string stemOf(const std::string& filename) {
  std::string base = winpath::base(filename);
  if (base.size() > 4 && lowerAscii(base.substr(base.size() - 4)) == ".zip") base.resize(base.size() - 4);
  return base;
}

struct Placed {
  const Incoming* in = nullptr;
  std::string target;      // where the mod goes
  std::string rel;         // target relative to Mods
  bool old = false;        // a mod of its ID is there now
  std::string from;        // the installed version
  std::string stage, backup;
  std::vector<std::string> kept;
};

}  // namespace

Carried carryOver(const std::string& old, const std::string& staged) {
  Carried out;
  std::string data;
  for (const platform::Entry& e : platform::listFolder(old).entries) {
    if (!e.err && e.kind == platform::kFolder && equalFold(e.name, "data")) data = e.name;
  }
  walk(old, [&](const std::string& path, const std::string& name, unsigned kind, const platform::Error* failure) {
    if (failure || kind != 0 || !equalFold(name, "config.json")) return Visit::Continue;
    const std::string rel = native::relative(old, path);
    if (!data.empty() && native::relative(native::join({old, data}), path) != "") return Visit::Continue;
    const std::string to = native::join({staged, rel});
    out.err = platform::makeFolders(native::parent(to));
    if (!out.err) out.err = copyFile(path, to);
    if (out.err) return Visit::Stop;
    out.kept.push_back(slashed(rel));
    return Visit::Continue;
  });
  if (out.err || data.empty()) return out;
  out.err = copyTree(native::join({old, data}), native::join({staged, data}));
  if (!out.err) out.kept.push_back(data);
  return out;
}

nlohmann::json installMods(Context& ctx, const std::string& mods, std::vector<Incoming> incoming,
                           const std::string& kind, const Renamer& rename) {
  std::map<std::string, std::vector<ModRoot>> installedById;
  for (ModRoot& r : modRoots(mods, false)) {
    if (r.info) installedById[idKey(r.info->id)].push_back(std::move(r));
  }
  std::vector<Placed> placed;
  std::set<std::string> keys, names;
  bool anyOld = false;
  for (const Incoming& in : incoming) {
    const std::string key = idKey(in.id);
    if (!keys.insert(key).second) return errorAnswer(kSameIdTwice + in.id);
    Placed p;
    p.in = &in;
    auto found = installedById.find(key);
    if (found != installedById.end() && found->second.size() > 1) {
      std::string list;
      for (const ModRoot& r : found->second) list += (list.empty() ? "" : "、") + r.rel;
      return errorAnswer(kDuplicates + list);
    }
    if (found != installedById.end()) {
      const ModRoot& r = found->second.front();
      p.target = r.path;
      p.rel = r.rel;
      p.old = true;
      p.from = r.info->version;
      anyOld = true;
    } else {
      const std::string& name = in.folder;
      if (name.empty() || name.front() == '.' || name != native::base(name) || name != winpath::base(name) ||
          !nameFault(name, nativeNameRules()).empty())
        return errorAnswer(kBadFolderName + name);
      // The switched-off form of the name counts too: switching either on
      // later would find the other in its way.
      if (exists(native::join({mods, name})) || exists(native::join({mods, kOffPrefix + name})) ||
          !names.insert(foldCase(name)).second)
        return errorAnswer(kNameTaken + name);
      p.target = native::join({mods, name});
      p.rel = name;
    }
    placed.push_back(std::move(p));
  }

  const Stamp now = stampNow();
  const std::string backupRoot = anyOld ? freshBackupRoot(mods, now) : "";
  Change change;
  change.kind = kind;
  change.mods = mods;
  change.time = now.text;
  for (std::size_t i = 0; i < placed.size(); ++i) {
    Placed& p = placed[i];
    std::string stage = native::join({mods, kStagePrefix + now.folder + "-" + std::to_string(i + 1)});
    for (int n = 2; exists(stage); ++n) stage += "-" + std::to_string(n);
    p.stage = stage;
    change.stage.push_back(stage);
    if (p.old) {
      p.backup = native::join({backupRoot, p.rel});
      change.moves.push_back({p.target, p.backup, false});
    }
  }
  for (const Placed& p : placed) change.moves.push_back({p.stage, p.target, true});

  const std::string journal = journalPath(ctx);
  std::string before;
  if (std::string err = beginChange(journal, change, before); !err.empty()) return errorAnswer(err);
  auto fail = [&](const std::string& text) {
    for (const Placed& p : placed) removeTree(p.stage);
    restoreJournal(journal, before);
    return errorAnswer(text);
  };
  for (Placed& p : placed) {
    if (platform::Error e = platform::makeFolders(p.stage)) return fail(writeFailure(e));
    if (std::string err = p.in->fill(p.stage); !err.empty()) return fail(err);
    if (!p.old) continue;
    Carried c = carryOver(p.target, p.stage);
    if (c.err) return fail("无法保留玩家的文件：" + c.err.message);
    p.kept = std::move(c.kept);
    if (platform::Error e = platform::makeFolders(native::parent(p.backup))) return fail(writeFailure(e));
  }
  nlohmann::json changes = nlohmann::json::array();
  for (const Placed& p : placed) {
    changes.push_back({{"dir", p.rel},
                       {"id", p.in->id},
                       {"name", p.in->name},
                       {"from", p.old ? nlohmann::json(p.from) : nlohmann::json()},
                       {"to", p.in->version},
                       {"kept", p.kept}});
  }
  change.about = {{"changes", changes}};
  if (std::string err = finishChange(journal, change, before, rename); !err.empty()) {
    for (const Placed& p : placed) removeTree(p.stage);
    return errorAnswer(err);
  }
  std::set<std::string> updated;
  for (const Placed& p : placed) updated.insert(idKey(p.in->id));
  pruneBackups(mods, updated);
  return {{"ok", true}, {"changes", std::move(changes)}};
}

std::string handleInstall(const Request& req) {
  Context& ctx = req.ctx;
  std::optional<multipart::FilePart> part = multipart::readFilePart(req.contentType, *req.upload, "file");
  if (!part) return encode(errorAnswer(kNoUpload));
  auto field = part->fields.find("path");
  const std::string path = field == part->fields.end() ? "" : field->second;
  if (std::string refusal = changeRefusal(ctx, path); !refusal.empty()) return encode(errorAnswer(refusal));
  std::lock_guard lock(ctx.switchLock);
  zip::ReadAt src = [&](std::uint64_t at, void* out, std::size_t n) { return part->readAt(at, out, n); };
  ArchivePlan plan = planArchive(src, part->size, nativeNameRules());
  if (!plan.error.empty()) return encode(errorAnswer(plan.error));
  // Shared by all roots of the archive; a page that went away ends the work
  // before anything was renamed.
  zip::Budget budget = unpackBudget([&req] { return req.upload->clientGone(); });
  std::vector<Incoming> incoming;
  for (const ArchiveRoot& root : plan.roots) {
    Incoming in{root.info.id, root.info.name, root.info.version,
                root.prefix.empty() ? stemOf(part->filename) : root.prefix.back(), nullptr};
    in.fill = [&src, &part, &root, &budget](const std::string& stage) {
      return unpackRoot(src, part->size, root, stage, budget);
    };
    incoming.push_back(std::move(in));
  }
  return encode(installMods(ctx, path, std::move(incoming), "install", changeRenamer()));
}

std::string handleRestore(const Request& req) {
  Context& ctx = req.ctx;
  Members m = membersOf(req.bytes);
  if (m.shape != BodyShape::Object) return encode(errorAnswer(kPathChanged));
  const std::string path = textMember(m, "path"), dir = textMember(m, "dir");
  if (std::string refusal = changeRefusal(ctx, path); !refusal.empty()) return encode(errorAnswer(refusal));
  std::lock_guard lock(ctx.switchLock);
  // Only a backup the listing gives: the text never makes a path by itself.
  for (const Backup& b : backupsIn(path)) {
    if (b.dir != dir) continue;
    std::string folder = native::base(b.rel);
    if (hasOffPrefix(folder)) folder = folder.substr(std::string(kOffPrefix).size());
    Incoming in{b.info.id, b.info.name, b.info.version, folder,
                [source = b.path](const std::string& stage) {
                  platform::Error e = copyTree(source, stage);
                  return e ? "无法复制备份：" + e.message : std::string();
                }};
    std::vector<Incoming> one;
    one.push_back(std::move(in));
    return encode(installMods(ctx, path, std::move(one), "restore", changeRenamer()));
  }
  return encode(errorAnswer(kNoBackup));
}
