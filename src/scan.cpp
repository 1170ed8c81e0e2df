#include "scan.h"

#include <algorithm>
#include <cstdio>
#include <deque>

#include "encode.h"
#include "members.h"
#include "mods_path.h"
#include "own_names.h"
#include "pack_targets.h"
#include "paths.h"
#include "platform/platform.h"
#include "walk.h"

namespace {

constexpr std::uint64_t kLogLimit = 67108864;
// SMAPI copies its log to this file beside it when the game crashes; a copy
// larger than this is not read.
constexpr std::uint64_t kCrashLimit = 16777216;
// The walk's threads, and the entries of the Mods folder below which one is
// enough (starting a thread and sharing out the work cost more than a few
// dozen mods take).
constexpr unsigned kScanThreads = 4;
constexpr std::size_t kEntriesPerThread = 64;

const char kNotInstalled[] = "请在路径设置填写已安装 SMAPI 的游戏 Mods 文件夹完整路径。";
const char kNotFullPath[] = "请填写 Mods 文件夹完整路径";
const char kNoManifest[] = "未找到 manifest.json，请检查目录和读取权限";
const char kNoFolder[] = "这个文件夹不存在";
const char kIsFile[] = "这是一个文件，不是文件夹";
const char kModsLink[] = "Mods 是一个链接，请填写它指向的真实文件夹";
const char kNoSmapi[] = "这里没有 SMAPI：请填写装有 SMAPI 的游戏文件夹，或其中的 Mods 文件夹。";
const char kNoLog[] = "未找到日志";
const char kLogTooBig[] = "日志超过 64 MB，已跳过";


std::string stampOf(std::int64_t mtime) {
  platform::LocalTime t = platform::localTime(mtime);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d", t.year, t.month, t.day, t.hour,
                t.minute);
  return buf;
}

// The log's part of an answer: its stamp and, when SMAPI left one beside
// it, the crash file's ("crashstamp"), with their texts apart ("log",
// "crash") unless left out.
struct Log {
  nlohmann::json stamps = nlohmann::json::object();
  Texts texts;
};

// The crash file beside a log that was found: a regular file itself, links
// not followed. Its text stays empty when it is too large.
void readCrash(const std::string& logPath, bool withText, Log& log) {
  const std::string path = native::join({native::parent(logPath), kCrashName});
  platform::Status st = platform::ownStatus(path);
  if (st.err || st.kind != 0) return;
  log.stamps["crashstamp"] = stampOf(st.mtime);
  if (!withText) return;
  std::string bytes;
  if (st.size <= kCrashLimit) {
    // Under Wine a link to a file looks like the file: it is still not read.
    bytes = std::move(platform::readFile(path, kCrashLimit + 1, platform::Links::Refuse).bytes);
    // It may have grown since its status was taken.
    if (bytes.size() > kCrashLimit) bytes.clear();
  }
  log.texts.push_back({"crash", std::move(bytes), "", 0});
}

Log readLog(const std::string& path, bool withText) {
  Log log;
  auto stamped = [&](std::string stamp, std::string file = "") {
    log.stamps["stamp"] = std::move(stamp);
    if (withText) log.texts.push_back({"log", "", std::move(file), kLogLimit});
    return std::move(log);
  };
  // A log not found says where it was looked for, so the player can tell
  // whether to point the settings elsewhere.
  auto notFound = [&] {
    log.stamps["logAt"] = path;
    return stamped(kNoLog);
  };
  if (!lowerAscii(path).ends_with(".txt")) return notFound();
  platform::Status st = platform::targetStatus(path);
  if (st.err || st.kind != 0) return notFound();
  if (st.size > kLogLimit) return stamped(kLogTooBig);
  readCrash(path, withText, log);
  // Read as the answer is written, a piece at a time; a failed read still
  // gives what was read before it.
  return stamped(stampOf(st.mtime), path);
}

struct Found {
  nlohmann::json mods = nlohmann::json::object();
  nlohmann::json issues = nlohmann::json::array();
  // Per Content Patcher pack, by the same key: what it changes.
  nlohmann::json targets = nlohmann::json::object();
};

bool isManifest(const std::string& name, unsigned kind) {
  return !(kind & platform::kFolder) && equalFold(name, "manifest.json");
}

// SMAPI loads a folder that holds a manifest as one mod and looks no further
// down, so templates and old copies inside a mod's folder are no mods.
void keepOnlyManifests(const std::string& mods, const std::string& folder,
                       std::vector<platform::Entry>& entries) {
  if (folder == mods) return;
  auto manifest = [](const platform::Entry& e) { return isManifest(e.name, e.kind); };
  if (std::any_of(entries.begin(), entries.end(), manifest)) {
    std::erase_if(entries, [&](const platform::Entry& e) { return !manifest(e); });
  }
}

Visit visitForScan(const std::string& mods, Found& found, const std::string& path,
                   const std::string& name, unsigned kind, const platform::Error* failure) {
  if (failure) {
    found.issues.push_back(path + " 无法读取");
    return Visit::Continue;
  }
  if (kind & platform::kLink) {
    found.issues.push_back(path + " 链接已跳过");
    return Visit::Continue;
  }
  const bool folder = (kind & platform::kFolder) != 0;
  if (folder && !name.empty() && name.front() == '.' && !hasOffPrefix(name)) return Visit::Skip;
  if (isManifest(name, kind)) {
    const std::string key = native::relative(mods, native::parent(path));
    std::string text = std::move(platform::readFile(path, platform::kReadLimit, platform::Links::Refuse).bytes);
    if (forContentPatcher(text)) {
      if (auto targets = packTargets(native::parent(path))) found.targets[key] = targetsByAction(*targets);
    }
    found.mods[key] = std::move(text);
  }
  return Visit::Continue;
}

}  // namespace

const char kCrashName[] = "SMAPI-crash.txt";

std::string defaultLogPath() {
  std::string base = platform::getEnv("APPDATA");
  if (base.empty()) base = platform::defaultLogBase();
  return native::join({base, "StardewValley", "ErrorLogs", "SMAPI-latest.txt"});
}

Scanned scanParts(Context& ctx, std::string mods, std::string log, bool withLogText, std::function<bool()> stop) {
  if (mods.empty()) mods = detect(ctx);
  if (log.empty()) log = defaultLogPath();
  if (!equalFold(native::base(mods), "Mods") || !native::absolute(mods)) {
    return {errorAnswer(kNotFullPath)};
  }
  // Each entry of the Mods folder is walked and its manifests read apart, on
  // a few threads when there are enough of them to pay; put together in the
  // listing's order, the answer is the one a walk on one thread gives.
  Found found;
  auto visitorOf = [&](Found& into) -> Visitor {
    return [&mods, &into](const std::string& path, const std::string& name, unsigned kind, const platform::Error* failure) {
      return visitForScan(mods, into, path, name, kind, failure);
    };
  };
  std::deque<Found> kept;
  walkInParts(mods, visitorOf(found), [&](const std::string& folder, std::vector<platform::Entry>& entries) {
    keepOnlyManifests(mods, folder, entries);
  }, {kMaxFolderDepth, std::move(stop)}, [&](std::size_t) { return visitorOf(kept.emplace_back()); },
              kScanThreads, kEntriesPerThread);
  for (Found& part : kept) {
    for (auto& [key, text] : part.mods.items()) found.mods[key] = std::move(text);
    for (auto& [key, targets] : part.targets.items()) found.targets[key] = std::move(targets);
    for (auto& issue : part.issues) found.issues.push_back(std::move(issue));
  }
  if (found.mods.empty()) {
    // Still the game's Mods folder, emptied or new: its path goes with the
    // refusal, so that the page can put the first mod in.
    nlohmann::json none = errorAnswer(kNoManifest);
    none["path"] = mods;
    return {std::move(none)};
  }
  Log l = readLog(log, withLogText);
  Scanned out{std::move(l.stamps), std::move(l.texts)};
  out.answer["path"] = mods;
  out.answer["mods"] = std::move(found.mods);
  out.answer["issues"] = std::move(found.issues);
  out.answer["targets"] = std::move(found.targets);
  return out;
}

nlohmann::json scan(Context& ctx, std::string mods, std::string log) {
  Scanned s = scanParts(ctx, std::move(mods), std::move(log), true);
  for (Text& t : s.texts)
    s.answer[t.name] = t.file.empty() ? std::move(t.bytes) : std::move(platform::readFile(t.file, t.limit).bytes);
  return std::move(s.answer);
}

namespace {

struct Asked {
  std::string path, log;
  bool logText = true;
};

// Names match ignoring case; the last value given for a field wins.
Asked askedOf(const Request& req) {
  Asked a;
  for (const auto& [k, v] : membersOf(req.bytes).list) {
    if (equalFold(k, "logText") && v.is_boolean()) a.logText = v.get<bool>();
    if (!v.is_string()) continue;
    if (equalFold(k, "path")) a.path = v.get<std::string>();
    else if (equalFold(k, "log")) a.log = v.get<std::string>();
  }
  return a;
}

// The Mods folder a scan reads, or why there is none. An empty path is
// searched for afresh; a game folder stands for its Mods folder.
struct Choice {
  std::string mods;
  const char* error = nullptr;
};

Choice chooseMods(const std::string& given) {
  if (given.empty()) {
    std::string found = findInstalled();
    return found.empty() ? Choice{"", kNotInstalled} : Choice{found};
  }
  const std::string path = native::clean(given);
  if (!native::absolute(path)) return {"", kNotFullPath};
  if (installed(path)) return {path};
  const std::string inner = native::join({path, "Mods"});
  if (installed(inner)) return {inner};
  // Nothing inside Mods may lead elsewhere, Mods itself included: a linked
  // Mods is named as such, not as missing.
  auto linked = [](const platform::Status& s) { return !s.err && (s.kind & (platform::kLink | platform::kIrregular)); };
  platform::Status st = platform::ownStatus(path);
  if (linked(st) && equalFold(native::base(path), "Mods")) return {"", kModsLink};
  if (st.err || linked(st)) return {"", kNoFolder};
  if (!(st.kind & platform::kFolder)) return {"", kIsFile};
  if (linked(platform::ownStatus(inner))) return {"", kModsLink};
  return {"", kNoSmapi};
}

std::shared_ptr<const Pieces> whole(const nlohmann::json& answer) { return encodePieces(answer, {}); }

}  // namespace

std::shared_ptr<const Pieces> scanAnswer(const Request& req) {
  Asked a = askedOf(req);
  const Choice chosen = chooseMods(a.path);
  if (chosen.error) return whole(errorAnswer(chosen.error));
  Scanned s = scanParts(req.ctx, chosen.mods, a.log, a.logText, [&req] { return req.clientGone(); });
  if (!s.answer.contains("error") || s.answer.contains("path")) storeModsPath(req.ctx, chosen.mods);
  return encodePieces(s.answer, std::move(s.texts));
}

std::shared_ptr<const Pieces> logAnswer(const Request& req) {
  Asked a = askedOf(req);
  // The log follows the last scan: no path is the current one.
  const std::string mods = a.path.empty() ? detect(req.ctx) : native::clean(a.path);
  if (!installed(mods)) return whole(errorAnswer(kNotInstalled));
  Log l = readLog(a.log.empty() ? defaultLogPath() : a.log, true);
  return encodePieces(l.stamps, std::move(l.texts));
}
