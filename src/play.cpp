#include "play.h"

#include <nlohmann/json.hpp>

#include "change.h"
#include "encode.h"
#include "members.h"
#include "mods_path.h"
#include "paths.h"
#include "platform/platform.h"
#include "scan.h"

namespace {

const char kRunning[] = "游戏运行中";
const char kNoLauncher[] = "找不到 SMAPI 的启动程序 ";
const char kNotStarted[] = "无法启动游戏：";

std::string launcherOf(const std::string& mods) { return native::join({native::parent(mods), platform::playLauncher()}); }

// A piece of the log ends after its last line break, so that no character
// is cut in two (the answer is UTF-8 text); one without a line break ends
// before a character its end cuts.
void wholeCharacters(std::string& bytes) {
  std::size_t nl = bytes.rfind('\n');
  if (nl != std::string::npos) return bytes.resize(nl + 1);
  std::size_t end = bytes.size(), back = 0;
  while (back < 4 && back < end && (static_cast<unsigned char>(bytes[end - 1 - back]) & 0xC0) == 0x80) ++back;
  if (back < end) {
    const unsigned char lead = static_cast<unsigned char>(bytes[end - 1 - back]);
    const std::size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (need > back + 1) bytes.resize(end - 1 - back);
  }
}

bool isFile(const std::string& path) {
  platform::Status st = platform::targetStatus(path);
  return !st.err && st.kind == 0;
}

}  // namespace

std::optional<GameRequest> decodeGame(std::string_view body) {
  GameRequest r;
  bool ok = decodeMembers(body, [&r](const std::string& k, const nlohmann::json& v) {
    if (equalFold(k, "path")) return decodeText(v, r.path);
    if (equalFold(k, "log")) return decodeText(v, r.log);
    if (equalFold(k, "end")) return decodeFlag(v, r.end);
    if (equalFold(k, "from") || equalFold(k, "since")) {
      if (!v.is_number_unsigned()) return false;
      if (equalFold(k, "from")) r.from = v.get<std::uint64_t>();
      else r.since = v.get<std::int64_t>();
    }
    return true;
  });
  if (!ok) return std::nullopt;
  return r;
}

// running: the process check's answer, asked once per request.
std::string playRefusal(Context& ctx, const std::string& mods, std::optional<bool> running) {
  if (!scannedMods(ctx, mods)) return kPathChanged;
  if (!running) return kCheckFailed;
  if (*running) return kRunning;
  if (!isFile(launcherOf(mods))) return kNoLauncher + platform::playLauncher();
  return "";
}

nlohmann::json handleGame(const Request& req) {
  std::optional<GameRequest> r = decodeGame(req.bytes);
  if (!r) return errorAnswer(kPathChanged);
  std::optional<bool> running = gameRunning();
  nlohmann::json out = {{"running", running.value_or(false)}, {"now", platform::now()}};
  out["why"] = running && *running ? std::string(kRunning) : playRefusal(req.ctx, r->path, running);
  // The one reason the header shows beside the button: the others are the
  // path's or the process check's, told elsewhere.
  out["missing"] = out["why"].get<std::string>().rfind(kNoLauncher, 0) == 0;
  if (r->from || r->end) {
    const std::string log = r->log.empty() ? defaultLogPath() : r->log;
    if (r->end) {
      // A game started elsewhere: followed from what its log holds now.
      platform::Piece p = platform::readFrom(log, UINT64_MAX, 0);
      r->from = p.err ? 0 : p.size;
      r->since = 0;
    }
    platform::Piece p = platform::readFrom(log, *r->from, kFollowPiece);
    // The log of an earlier run, until SMAPI starts its own: nothing of it.
    // Written in the very second of the start, it is still the old one (a
    // second's stamp can't tell them apart); SMAPI's own is written on after.
    const bool fresh = !p.err && p.mtime > r->since;
    // A log shorter than what was read of it is a new one: read from its start.
    if (fresh && p.size < *r->from) p = platform::readFrom(log, 0, kFollowPiece), out["restart"] = true;
    const std::uint64_t at = out.contains("restart") ? 0 : *r->from;
    wholeCharacters(p.bytes);
    out["text"] = fresh ? p.bytes : std::string();
    out["next"] = fresh ? at + p.bytes.size() : *r->from;
    out["size"] = fresh ? p.size : 0;
    platform::Status crash = platform::ownStatus(native::join({native::parent(log), kCrashName}));
    out["crash"] = !crash.err && crash.kind == 0 ? crash.mtime : 0;
  }
  return out;
}

nlohmann::json handlePlay(const Request& req) {
  const std::string mods = textMember(membersOf(req.bytes), "path");
  if (std::string why = playRefusal(req.ctx, mods, gameRunning()); !why.empty()) return errorAnswer(why);
  const std::int64_t started = platform::now();
  if (platform::Error e = platform::startDetached(launcherOf(mods), {}, native::parent(mods)))
    return errorAnswer(kNotStarted + e.message);
  return nlohmann::json{{"ok", true}, {"started", started}};
}
