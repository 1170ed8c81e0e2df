#include "toggle.h"

#include <mutex>
#include <optional>
#include <utility>

#include "encode.h"
#include "members.h"
#include "mods_path.h"
#include "paths.h"
#include "platform/platform.h"

namespace {

const char kPathChanged[] = "路径已变动，请重新扫描";
const char kCheckFailed[] = "无法检查游戏进程，暂未切换";
const char kGameRunning[] = "请先退出星露谷，再切换模组。";
const char kNotModFolder[] = "只支持独立模组目录";
const char kFolderChanged[] = "目录已变动，请重新扫描";
const char kTargetTaken[] = "目标名称已存在，未覆盖";

nlohmann::json errorAnswer(const std::string& text) { return {{"error", text}}; }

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
  platform::Contents c = platform::readFile(native::join({folder, "manifest.json"}));
  return !c.err && !c.bytes.empty();
}

}  // namespace

std::optional<ToggleRequest> decodeToggle(std::string_view body) {
  Members m = membersOf(body);
  ToggleRequest r;
  if (m.shape == BodyShape::Null) return r;
  if (m.shape != BodyShape::Object) return std::nullopt;
  for (const auto& [k, v] : m.list) {
    if (v.is_null()) continue;
    if (equalFold(k, "path")) {
      if (!v.is_string()) return std::nullopt;
      r.path = v.get<std::string>();
    } else if (equalFold(k, "dirs")) {
      if (!v.is_array()) return std::nullopt;
      r.dirs.clear();
      for (const auto& d : v) {
        if (d.is_null()) {
          r.dirs.emplace_back();
        } else if (d.is_string()) {
          r.dirs.push_back(d.get<std::string>());
        } else {
          return std::nullopt;
        }
      }
    } else if (equalFold(k, "on")) {
      if (!v.is_boolean()) return std::nullopt;
      r.on = v.get<bool>();
    }
  }
  return r;
}

std::string moveMods(Context& ctx, const std::string& mods, const std::vector<std::string>& dirs,
                     bool on) {
  std::lock_guard lock(ctx.switchLock);
  std::vector<std::pair<std::string, std::string>> moves;
  for (const std::string& name : dirs) {
    if (!valid(mods, name)) return kNotModFolder;
    std::string plain = native::join({mods, name});
    std::string off = native::join({mods, switchedOff(name)});
    std::string from = on ? off : plain;
    std::string to = on ? plain : off;
    platform::Status src = platform::ownStatus(from);
    if (src.err || !(src.kind & platform::kFolder) || !hasManifest(from)) return kFolderChanged;
    platform::Status dst = platform::ownStatus(to);
    if (!(dst.err && dst.err.notExist)) return kTargetTaken;
    moves.emplace_back(std::move(from), std::move(to));
  }
  for (std::size_t i = 0; i < moves.size(); ++i) {
    platform::Error err = platform::moveFolder(moves[i].first, moves[i].second);
    if (!err) continue;
    // Put the batch back as it was; a failure here can't be helped.
    for (std::size_t k = i; k-- > 0;) platform::moveFolder(moves[k].second, moves[k].first);
    return "rename " + moves[i].first + " " + moves[i].second + ": " + err.message;
  }
  return "";
}

nlohmann::json toggle(Context& ctx, std::string_view body) {
  std::optional<ToggleRequest> req = decodeToggle(body);
  if (!req || !installed(req->path)) return errorAnswer(kPathChanged);
  // Byte for byte: the page must be looking at the very folder it scanned.
  if (detect(ctx) != req->path) return errorAnswer(kPathChanged);
  std::optional<bool> running = gameRunning();
  if (!running) return errorAnswer(kCheckFailed);
  if (*running) return errorAnswer(kGameRunning);
  std::string err = moveMods(ctx, req->path, req->dirs, req->on);
  if (!err.empty()) return errorAnswer(err);
  return {{"ok", true}};
}

std::string handleToggle(const Request& req) { return encode(toggle(req.ctx, req.bytes)); }
