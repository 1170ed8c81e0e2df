#include "unpack.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>

#include "archive_layout.h"
#include "paths.h"
#include "platform/platform.h"

namespace {

const char kBadManifest[] = "压缩包里的清单无法读取：";
const char kNotZip[] = "压缩包无法读取";
const char kUnknownEncoding[] = "压缩包里有编码无法识别的文件名";

std::string methodName(std::uint16_t m) {
  static const std::map<std::uint16_t, const char*> names = {
      {1, "Shrink"},     {2, "Reduce"},      {3, "Reduce"}, {4, "Reduce"},     {5, "Reduce"},
      {6, "Implode"},    {9, "Deflate64"},   {12, "BZIP2"}, {14, "LZMA"},      {93, "Zstandard"},
      {95, "XZ"},        {96, "JPEG"},       {97, "WavPack"}, {98, "PPMd"},    {99, "AES"}};
  auto it = names.find(m);
  return it != names.end() ? it->second : "编号 " + std::to_string(m);
}

std::string joinParts(const std::vector<std::string>& parts, std::size_t from, std::size_t to) {
  std::string out;
  for (std::size_t i = from; i < to; ++i) {
    if (i > from) out += '/';
    out += parts[i];
  }
  return out;
}

std::string copyFailure(zip::CopyFault why, const platform::Error& write) {
  using F = zip::CopyFault;
  switch (why) {
    case F::Crc: return "CRC-32 校验不符";
    case F::Size: return "解压出的数据与记录的大小不符";
    case F::Header: return "本地文件头无法读取";
    case F::Method: return "压缩方式不受支持";
    case F::Encrypted: return "已加密";
    case F::Sink: return "写入失败：" + write.message;
    case F::Budget: return "超出一个压缩包的解压上限";
    case F::Stopped: return "连接已断开，未安装";
    case F::None:
    case F::Damaged: break;
  }
  return "数据已损坏";
}

// A folder entry: a name ending in "/", or an empty entry with the DOS
// folder attribute.
bool isFolder(const zip::Entry& e, const EntryPath& p) { return p.folder || ((e.external & 0x10) && e.size == 0); }

struct Seen {
  std::unordered_map<std::string, std::string> files;    // key to entry name
  std::unordered_map<std::string, std::string> folders;  // key to entry name that made it
};

}  // namespace

const char kTooManyMods[] = "压缩包里的模组超过 10000 个，请分批安装";
const char kManifestsTooLarge[] = "压缩包里的清单合计超过 64 MiB，请分批安装";

zip::Budget manifestBudget(std::function<bool()> stop) { return {kMaxManifests, kManifestBytes, std::move(stop)}; }

Refusal entryError(const std::string& name, const std::string& why) {
  return "压缩包条目无法解压：" + name + "（" + why + "）";
}

namespace {

// Why one entry can't be written, whatever the others hold: its name, a
// link, its method, encryption.
Refusal entryFault(const zip::Entry& e, bool folder, const NameRules& rules) {
  if (std::string why = nameFault(e.name, rules); !why.empty()) return entryError(e.name, why);
  if (zip::isLink(e)) return entryError(e.name, "是符号链接");
  if (!folder && (e.method != 0 && e.method != 8))
    return entryError(e.name, "压缩方式 " + methodName(e.method) + " 不受支持");
  if (!folder && (e.flags & 1)) return entryError(e.name, "已加密");
  return {};
}

// Two entries for one name, or a file where another entry needs a folder.
Refusal clashOf(Seen& seen, const zip::Entry& e, const EntryPath& p, bool folder, const NameRules& rules) {
  // The keys of its first 1, 2, ... parts: joined by "/", letter case
  // folded where the system ignores it, each made from the one before.
  std::vector<std::string> keys;
  std::string k;
  for (const std::string& part : p.parts) {
    if (!keys.empty()) k += '/';
    k += rules.foldCase ? foldCase(part) : part;
    keys.push_back(k);
  }
  auto clash = [&](const std::string& other) {
    return entryError(e.name, other == e.name ? "重复的条目" : "与条目 " + other + " 只差字母大小写或重名");
  };
  const std::string& own = keys.back();
  if (auto f = seen.files.find(own); f != seen.files.end()) return clash(f->second);
  if (!folder) {
    if (auto d = seen.folders.find(own); d != seen.folders.end()) return clash(d->second);
    seen.files.try_emplace(own, e.name);
  }
  for (std::size_t n = 1; n < p.parts.size() + (folder ? 1 : 0); ++n) {
    if (auto f = seen.files.find(keys[n - 1]); f != seen.files.end()) return clash(f->second);
    seen.folders.try_emplace(keys[n - 1], e.name);
  }
  return {};
}

// The entries that will be written, every one checked; macOS's junk is
// left out before any check, as it is never written.
struct Checked {
  std::vector<zip::Entry> entries;
  std::vector<Parts> manifests;  // the folder of each manifest.json
  std::vector<zip::Entry> manifestEntries;
  Refusal refusal;
};

Checked checkEntries(const zip::ReadAt& src, const zip::Directory& dir, const NameRules& rules) {
  Checked out;
  std::uint64_t total = 0;
  Seen seen;
  bool ok = zip::forEachEntry(src, dir, [&](const zip::Entry& e) {
    // A name no step could read can't be checked, nor written.
    if (!e.nameRead) {
      out.refusal = kUnknownEncoding;
      return false;
    }
    EntryPath p = splitEntry(e.name);
    if (isJunk(p.parts)) return true;
    const bool folder = isFolder(e, p);
    out.refusal = entryFault(e, folder, rules);
    total += e.size;
    if (!out.refusal && (e.size > kMaxUnpacked || total > kMaxUnpacked)) out.refusal = "压缩包解压后超过 4 GiB";
    if (!out.refusal) out.refusal = clashOf(seen, e, p, folder, rules);
    if (out.refusal) return false;
    if (!folder && equalFold(p.parts.back(), "manifest.json")) {
      out.manifests.emplace_back(p.parts.begin(), p.parts.end() - 1);
      out.manifestEntries.push_back(e);
    }
    out.entries.push_back(e);
    return true;
  });
  if (!out.refusal && !ok) out.refusal = kNotZip;
  return out;
}

// Each entry to the root it lies below (roots never lie below one another,
// so at most one folder above it is a root); files below none are loose.
void assignEntries(const std::vector<zip::Entry>& entries, ArchivePlan& plan) {
  std::unordered_map<std::string, std::size_t> roots;
  for (std::size_t i = 0; i < plan.roots.size(); ++i) roots.emplace(folderKey(plan.roots[i].prefix, plan.roots[i].prefix.size()), i);
  for (const zip::Entry& e : entries) {
    EntryPath p = splitEntry(e.name);
    std::optional<std::size_t> root;
    std::string key;
    for (std::size_t n = 0; n < p.parts.size() && !root; ++n) {
      if (auto it = roots.find(key); it != roots.end()) root = it->second;
      key += foldCase(p.parts[n]) + '/';
    }
    if (root) {
      plan.roots[*root].entries.push_back(e);
    } else if (!isFolder(e, p)) {
      plan.loose.push_back(e);
      plan.looseParts.push_back(std::move(p.parts));
    }
  }
}

Refusal readManifests(const zip::ReadAt& src, std::uint64_t size, ArchivePlan& plan) {
  zip::Budget budget = manifestBudget(nullptr);  // one for the whole archive's manifest reads
  for (ArchiveRoot& r : plan.roots) {
    const zip::Entry& e = r.manifest;
    if (!budget.covers(std::min<std::uint64_t>(e.size, kManifestReadLimit))) return kManifestsTooLarge;
    std::optional<std::string> text = zip::readEntry(src, size, e, kManifestReadLimit, budget);
    std::optional<ManifestInfo> info = text ? readManifest(*text) : std::nullopt;
    if (!info) return kBadManifest + e.name;
    r.info = *info;
  }
  return {};
}

}  // namespace

ArchivePlan planArchive(const zip::ReadAt& src, std::uint64_t size, const NameRules& rules) {
  ArchivePlan plan;
  std::optional<zip::Directory> dir = zip::openArchive(src, size);
  if (!dir) {
    const std::string other = zip::otherArchive(src, size);
    plan.refusal = other.empty() ? kNotZip : other;
    return plan;
  }
  if (dir->count > kMaxEntries) {
    plan.refusal = "压缩包的条目超过 100000 个";
    return plan;
  }
  Checked checked = checkEntries(src, *dir, rules);
  if (checked.refusal) {
    plan.refusal = checked.refusal;
    return plan;
  }
  if (checked.manifests.size() > kMaxManifests) {
    plan.refusal = kTooManyMods;
    return plan;
  }
  for (std::size_t i : rootFolders(checked.manifests)) {
    ArchiveRoot root;
    root.prefix = checked.manifests[i];
    root.manifest = checked.manifestEntries[i];
    plan.roots.push_back(std::move(root));
  }
  assignEntries(checked.entries, plan);
  plan.refusal = readManifests(src, size, plan);
  return plan;
}

zip::Budget unpackBudget(std::function<bool()> stop) {
  // Asking costs a few system calls, under Wine each a trip to its server:
  // more than writing a small file. Once in 64 askings is soon enough.
  auto seldom = [stop = std::move(stop), n = 0u, gone = false]() mutable {
    gone = gone || (stop && n++ % 64 == 0 && stop());
    return gone;
  };
  return {kMaxEntries, kMaxUnpacked, std::move(seldom)};
}

namespace {

// One file entry written at target, whose folder exists.
Refusal writeEntry(const zip::ReadAt& src, std::uint64_t size, const zip::Entry& e, const std::string& target,
                       zip::Budget& budget) {
  platform::NewFile out(target);
  if (out.error()) return entryError(e.name, "写入失败：" + out.error().message);
  zip::CopyFault why =
      zip::copyEntry(src, size, e, [&](const char* data, std::size_t n) { return out.write(data, n); }, budget);
  platform::Error closed = out.close();
  if (why == zip::CopyFault::None && closed) why = zip::CopyFault::Sink;
  if (why != zip::CopyFault::None) return entryError(e.name, copyFailure(why, out.error() ? out.error() : closed));
  return {};
}

}  // namespace

Refusal unpackRoot(const zip::ReadAt& src, std::uint64_t size, const ArchiveRoot& root,
                       const std::string& folder, zip::Budget& budget, const Respell& over) {
  std::set<std::string> made;  // folders known to exist
  auto ensure = [&](const std::string& path) -> platform::Error {
    if (made.count(path)) return {};
    platform::Error e = platform::makeFolders(path);
    if (!e) made.insert(path);
    return e;
  };
  for (const zip::Entry& e : root.entries) {
    if (budget.stopped()) return entryError(e.name, copyFailure(zip::CopyFault::Stopped, {}));
    EntryPath p = splitEntry(e.name);
    std::vector<std::string> parts{folder};
    if (over) {
      for (std::string& s : splitEntry(over(joinParts(p.parts, root.prefix.size(), p.parts.size()))).parts)
        parts.push_back(std::move(s));
    } else {
      parts.insert(parts.end(), p.parts.begin() + static_cast<std::ptrdiff_t>(root.prefix.size()), p.parts.end());
    }
    const std::string target = native::join(parts);
    if (isFolder(e, p)) {
      if (platform::Error err = ensure(target)) return entryError(e.name, "写入失败：" + err.message);
      continue;
    }
    platform::Error err = ensure(native::parent(target));
    if (!err && over) err = platform::removeFile(target);
    if (err) return entryError(e.name, "写入失败：" + err.message);
    if (Refusal no = writeEntry(src, size, e, target, budget)) return no;
  }
  return {};
}

Refusal checkEntry(const zip::ReadAt& src, std::uint64_t size, const zip::Entry& e, zip::Budget& budget) {
  if (budget.stopped()) return entryError(e.name, copyFailure(zip::CopyFault::Stopped, {}));
  zip::CopyFault why = zip::copyEntry(src, size, e, [](const char*, std::size_t) { return true; }, budget);
  if (why != zip::CopyFault::None) return entryError(e.name, copyFailure(why, {}));
  return {};
}

Refusal checkRoot(const zip::ReadAt& src, std::uint64_t size, const ArchiveRoot& root, zip::Budget& budget) {
  for (const zip::Entry& e : root.entries) {
    if (isFolder(e, splitEntry(e.name))) continue;
    if (Refusal no = checkEntry(src, size, e, budget)) return no;
  }
  return {};
}

Refusal unpackOver(const zip::ReadAt& src, std::uint64_t size, const zip::Entry& e, const std::string& target,
                       zip::Budget& budget) {
  if (budget.stopped()) return entryError(e.name, copyFailure(zip::CopyFault::Stopped, {}));
  platform::Error err = platform::makeFolders(native::parent(target));
  if (!err) err = platform::removeFile(target);
  if (err) return entryError(e.name, "写入失败：" + err.message);
  return writeEntry(src, size, e, target, budget);
}

std::vector<std::string> rootFiles(const ArchiveRoot& root) {
  std::vector<std::string> out;
  for (const zip::Entry& e : root.entries) {
    EntryPath p = splitEntry(e.name);
    if (isFolder(e, p)) continue;
    out.push_back(joinParts(p.parts, root.prefix.size(), p.parts.size()));
  }
  return out;
}
