#include "toggle.h"

#include <mutex>
#include <optional>
#include <utility>

#include "encode.h"
#include "journal.h"
#include "members.h"
#include "mods_path.h"
#include "paths.h"
#include "platform/platform.h"
#include "tree.h"

const char kPathChanged[] = "路径已变动，请重新扫描";

namespace {

const char kCheckFailed[] = "无法检查游戏进程，暂未切换";
const char kGameRunning[] = "请先退出星露谷，再切换模组。";
const char kNotModFolder[] = "只支持独立模组目录";
const char kFolderChanged[] = "目录已变动，请重新扫描";
const char kTargetTaken[] = "目标名称已存在，未覆盖";

// nullopt when the list of running programs can't be had.
std::optional<bool> gameRunning() {
  platform::ProcessList list = platform::processList();
  if (list.err) return std::nullopt;
  const std::string text = lowerAscii(list.text);
  for (const std::string& name : platform::gameNames()) {
    if (text.find(name) != std::string::npos) return true;
  }
  return false;
}

bool hasManifest(const std::string& folder) {
  platform::Contents c =
      platform::readFile(native::join({folder, "manifest.json"}), platform::kReadLimit, platform::Links::Refuse);
  return !c.err && !c.bytes.empty();
}

}  // namespace

bool decodeNames(const nlohmann::json& v, std::vector<std::string>& out) {
  if (!v.is_array()) return false;
  out.clear();
  for (const auto& d : v) {
    if (d.is_null()) {
      out.emplace_back();
    } else if (d.is_string()) {
      out.push_back(d.get<std::string>());
    } else {
      return false;
    }
  }
  return true;
}

std::optional<ToggleRequest> decodeToggle(std::string_view body) {
  ToggleRequest r;
  bool ok = decodeMembers(body, [&r](const std::string& k, const nlohmann::json& v) {
    if (equalFold(k, "path")) {
      return decodeText(v, r.path);
    } else if (equalFold(k, "dirs")) {
      return decodeNames(v, r.dirs);
    } else if (equalFold(k, "on")) {
      if (!v.is_boolean()) return false;
      r.on = v.get<bool>();
    }
    return true;
  });
  if (!ok) return std::nullopt;
  return r;
}

std::string planMoves(const std::string& mods, const std::vector<std::string>& dirs, bool on,
                      std::vector<std::pair<std::string, std::string>>& moves) {
  for (const std::string& name : dirs) {
    if (!valid(mods, name)) return kNotModFolder;
    std::string plain = native::join({mods, name});
    std::string off = native::join({mods, switchedOff(name)});
    std::string from = on ? off : plain;
    std::string to = on ? plain : off;
    platform::Status src = platform::ownStatus(from);
    if (src.err || !(src.kind & platform::kFolder) || !hasManifest(from)) return kFolderChanged;
    if (exists(to)) return kTargetTaken;
    moves.emplace_back(std::move(from), std::move(to));
  }
  return "";
}

std::string moveMods(Context& ctx, const std::string& mods, const std::vector<std::string>& dirs,
                     bool on) {
  std::lock_guard lock(ctx.switchLock);
  std::vector<std::pair<std::string, std::string>> moves;
  if (std::string err = planMoves(mods, dirs, on, moves); !err.empty()) return err;
  if (moves.empty()) return "";
  Change change;
  change.kind = "switch";
  change.mods = mods;
  change.time = stampNow().text;
  for (auto& [from, to] : moves) change.moves.push_back({std::move(from), std::move(to)});
  change.about = {{"dirs", dirs}, {"on", on}};
  return commitChange(journalPath(ctx), change, changeRenamer());
}

bool scannedMods(Context& ctx, const std::string& path) {
  // Byte for byte: the page must be looking at the very folder it scanned.
  return installed(path) && detect(ctx) == path;
}

std::string changeRefusal(Context& ctx, const std::string& path) {
  if (!scannedMods(ctx, path)) return kPathChanged;
  std::optional<bool> running = gameRunning();
  if (!running) return kCheckFailed;
  if (*running) return kGameRunning;
  return "";
}

nlohmann::json toggle(Context& ctx, std::string_view body) {
  std::optional<ToggleRequest> req = decodeToggle(body);
  if (!req) return errorAnswer(kPathChanged);
  if (std::string refusal = changeRefusal(ctx, req->path); !refusal.empty()) return errorAnswer(refusal);
  std::string err = moveMods(ctx, req->path, req->dirs, req->on);
  if (!err.empty()) return errorAnswer(err);
  return {{"ok", true}};
}

std::string handleToggle(const Request& req) { return encode(toggle(req.ctx, req.bytes)); }
