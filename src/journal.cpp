#include "journal.h"

#include <cerrno>
#include <cstdio>

#include "json_check.h"
#include "mods_path.h"
#include "own_names.h"
#include "paths.h"

const char kJournalUnfit[] = "上次更改的记录无法核对，已另存为 journal.json.bad，没有移动任何目录。";

namespace {

struct Named {
  ChangeKind kind;
  const char* text;
};
constexpr Named kKinds[] = {{ChangeKind::Install, "install"},
                            {ChangeKind::Restore, "restore"},
                            {ChangeKind::Switch, "switch"},
                            {ChangeKind::Apply, "apply"},
                            {ChangeKind::Undo, "undo"}};
struct NamedState {
  ChangeState state;
  const char* text;
};
constexpr NamedState kStates[] = {{ChangeState::Running, "running"},
                                  {ChangeState::Done, "done"},
                                  {ChangeState::RolledBack, "rolledback"},
                                  {ChangeState::Seen, "seen"}};

std::string stateText(ChangeState s) {  // the journal's own word for it
  for (const NamedState& n : kStates)
    if (n.state == s) return n.text;
  return "";
}

// A string member, or nullopt when it is missing or of another type.
std::optional<std::string> textOf(const nlohmann::json& j, const char* key) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

bool hexId(const std::string& id) {
  if (id.size() != 16) return false;
  for (char c : id)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// Inside the Mods folder, or inside the settings folder beside the journal.
struct Places {
  std::string mods, settings;
  bool inside(const std::string& p) const { return insideMods(mods, p) || insideMods(settings, p); }
};

bool readMoves(const nlohmann::json& j, const Places& places, std::vector<Move>& out) {
  if (!j.is_array()) return false;
  for (const auto& m : j) {
    if (!m.is_object()) return false;
    auto from = textOf(m, "from"), to = textOf(m, "to");
    auto staged = m.find("staged");
    if (!from || !to || (staged != m.end() && !staged->is_boolean())) return false;
    if (!places.inside(*from) || !places.inside(*to)) return false;
    out.push_back({*from, *to, staged != m.end() && staged->get<bool>()});
  }
  return true;
}

// A list of folders, each passing the test.
template <typename Test>
bool readFolders(const nlohmann::json& j, std::vector<std::string>& out, Test test) {
  if (!j.is_array()) return false;
  for (const auto& s : j) {
    if (!s.is_string() || !test(s.get<std::string>())) return false;
    out.push_back(s.get<std::string>());
  }
  return true;
}

// The change the journal's text holds, when every part of it can be trusted.
std::optional<Change> parseChange(const std::string& text, const std::string& settings) {
  if (text.find('\0') != std::string::npos || nestedTooDeep(text)) return std::nullopt;
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (!j.is_object()) return std::nullopt;
  auto version = j.find("version");
  if (version == j.end() || !version->is_number_integer() || *version != kJournalVersion) return std::nullopt;
  Change c;
  auto kind = textOf(j, "kind"), state = textOf(j, "state"), mods = textOf(j, "mods");
  auto id = textOf(j, "id"), time = textOf(j, "time");
  if (!kind || !state || !mods || !id || !time) return std::nullopt;
  bool knownKind = false, knownState = false;
  for (const Named& n : kKinds)
    if (*kind == n.text) c.kind = n.kind, knownKind = true;
  for (const NamedState& n : kStates)
    if (*state == n.text) c.state = n.state, knownState = true;
  if (!knownKind || !knownState || (!id->empty() && !hexId(*id))) return std::nullopt;
  c.mods = *mods;
  c.id = *id;
  c.time = *time;
  c.notice = textOf(j, "notice").value_or("");
  if (auto it = j.find("about"); it != j.end()) c.about = *it;
  // A journal that still has a Mods folder to change or to undo must name a real one.
  const bool acts = c.state == ChangeState::Running || c.state == ChangeState::Done;
  if (acts && !installed(c.mods)) return std::nullopt;
  const std::string backups = native::join({c.mods, kBackupFolder});
  const Places places{c.mods, settings};
  auto stage = [&](const std::string& s) {
    const std::string up = native::parent(s);
    return ((up == c.mods && insideMods(c.mods, s)) || (up == settings && insideMods(settings, s))) &&
           isStageName(native::base(s));
  };
  auto made = [&](const std::string& s) {
    return insideMods(c.mods, s) && (s == backups || (native::parent(s) == backups && isStampName(native::base(s))));
  };
  auto moves = j.find("moves"), stages = j.find("stage"), folders = j.find("made"), done = j.find("done");
  if (moves == j.end() || stages == j.end() || folders == j.end() || done == j.end()) return std::nullopt;
  if (!readMoves(*moves, places, c.moves) || !readFolders(*stages, c.stage, stage) ||
      !readFolders(*folders, c.made, made) || !done->is_number_unsigned() || *done > c.moves.size())
    return std::nullopt;
  c.done = done->get<std::size_t>();
  return c;
}

nlohmann::json movesJson(const std::vector<Move>& moves) {
  nlohmann::json out = nlohmann::json::array();
  for (const Move& m : moves) {
    nlohmann::json j = {{"from", m.from}, {"to", m.to}};
    if (m.staged) j["staged"] = true;
    out.push_back(std::move(j));
  }
  return out;
}

std::vector<std::string> partsBelow(const std::string& mods, const std::string& p) {
  std::vector<std::string> parts;
  for (std::string up = p; up != mods; up = native::parent(up)) {
    parts.push_back(native::base(up));
    if (native::parent(up) == up) return {};
  }
  return {parts.rbegin(), parts.rend()};
}

}  // namespace

std::string kindText(ChangeKind kind) {
  for (const Named& n : kKinds)
    if (n.kind == kind) return n.text;
  return "";
}

std::string journalPath(const Context& ctx) { return native::join({native::parent(ctx.statePath), "journal.json"}); }
std::string badJournalPath(const std::string& journal) { return journal + ".bad"; }

bool insideMods(const std::string& mods, const std::string& p) {
  if (!native::absolute(p) || native::clean(p) != p || native::clean(mods) != mods) return false;
  const std::string rel = native::relative(mods, p);
  if (rel.empty() || rel == ".") return false;
  const std::vector<std::string> parts = partsBelow(mods, p);
  if (parts.empty()) return false;
  for (const std::string& part : parts)
    if (part == ".." || part == "." || part.empty()) return false;
  // Every folder from the Mods folder down to p's own must be a real one,
  // as far as they exist.
  std::string folder = mods;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    platform::Status st = platform::ownStatus(folder);
    if (st.err) return st.err.notExist && i > 0;
    if (st.kind != platform::kFolder) return false;
    folder = native::join({folder, parts[i]});
  }
  return true;
}

Journal readJournal(const std::string& path) {
  Journal out;
  // Parsed whole, a journal costs many times its size: one larger than
  // this program ever writes is set aside unread.
  platform::Contents c = platform::readFile(path, kJournalLimit);
  if (c.err && c.err.notExist) return out;
  // The settings stores stand beside the journal (settings_store.h).
  const std::string settings = native::join({native::parent(path), "settings"});
  std::optional<Change> change = c.err ? std::nullopt : parseChange(c.bytes, settings);
  out.status = change ? Journal::Status::Trusted : Journal::Status::Unfit;
  if (change) out.change = std::move(*change);
  return out;
}

platform::Error writeJournal(const std::string& path, const Change& c) {
  nlohmann::json j = {{"version", kJournalVersion}, {"kind", kindText(c.kind)}, {"state", stateText(c.state)},
                      {"id", c.id},                 {"mods", c.mods},           {"time", c.time},
                      {"moves", movesJson(c.moves)}, {"done", c.done},          {"stage", c.stage},
                      {"made", c.made},             {"about", c.about}};
  if (!c.notice.empty()) j["notice"] = c.notice;
  std::string text;
  try {
    text = j.dump(1);
  } catch (const nlohmann::json::exception&) {
    // A name that is not UTF-8 can't be kept exactly, so the change is refused.
    return {EILSEQ, false, "not UTF-8"};
  }
  // Room kept for the roll-back's notice, written into the same record.
  if (text.size() > kJournalLimit - kJournalLimit / 8) return {EFBIG, false, "journal too large"};
  const std::string temp = path + ".tmp";
  if (platform::Error e = platform::writeFile(temp, text, true)) return e;
  return platform::replaceFile(temp, path);
}

std::string journalText(const std::string& path) {
  platform::Contents c = platform::readFile(path, kJournalLimit);
  return c.err ? "" : std::move(c.bytes);
}

void restoreJournal(const std::string& path, const std::string& text) {
  const std::string temp = path + ".tmp";
  if (text.empty()) {
    platform::removeFile(path);
    platform::removeFile(temp);  // a write cut short between its two steps
    return;
  }
  if (!platform::writeFile(temp, text, true)) platform::replaceFile(temp, path);
}

void setJournalAside(const std::string& path) {
  if (platform::replaceFile(path, badJournalPath(path))) return;
  Change told;
  told.state = ChangeState::RolledBack;
  told.time = stampNow().text;
  told.notice = kJournalUnfit;
  writeJournal(path, told);
}

Stamp stampNow() {
  platform::LocalTime t = platform::localTime(platform::now());
  char folder[32], text[32];
  std::snprintf(folder, sizeof folder, "%04d%02d%02d-%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute,
                t.second);
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                t.second);
  return {folder, text};
}
