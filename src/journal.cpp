#include "journal.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include "paths.h"
#include "tree.h"

const char kStagePrefix[] = ".burrow-stage-";

namespace {

const char kNoJournal[] = "无法写入更改记录，未做任何更改";
const char kRolledBack[] = "上次的更改因程序意外中断而没有完成，已全部还原。";
const char kRolledBackPartly[] = "上次的更改因程序意外中断而没有完成；还原时有目录未能移回：";

nlohmann::json movesJson(const std::vector<Move>& moves) {
  nlohmann::json out = nlohmann::json::array();
  for (const Move& m : moves) {
    nlohmann::json j = {{"from", m.from}, {"to", m.to}};
    if (m.staged) j["staged"] = true;
    out.push_back(std::move(j));
  }
  return out;
}

std::string textOf(const nlohmann::json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : "";
}

// Renames the first n moves back, last first; a failure here can't be helped.
void putBack(const std::vector<Move>& moves, std::size_t n) {
  for (std::size_t k = n; k-- > 0;) platform::moveFolder(moves[k].to, moves[k].from);
}

// The n-th rename, counted per change, as a test asked for it; 0 for none.
int testStep(const char* name) {
  if (platform::getEnv("BURROW_TEST").empty()) return 0;
  return std::atoi(platform::getEnv(name).c_str());
}

}  // namespace

bool isStageName(const std::string& name) { return name.starts_with(kStagePrefix); }

std::string journalPath(const Context& ctx) { return native::join({native::parent(ctx.statePath), "journal.json"}); }

std::optional<Change> readJournal(const std::string& path) {
  platform::Contents c = platform::readFile(path);
  if (c.err) return std::nullopt;
  nlohmann::json j = nlohmann::json::parse(c.bytes, nullptr, false);
  if (!j.is_object()) return std::nullopt;
  Change ch;
  ch.kind = textOf(j, "kind");
  ch.mods = textOf(j, "mods");
  ch.state = textOf(j, "state");
  ch.time = textOf(j, "time");
  ch.notice = textOf(j, "notice");
  if (auto it = j.find("moves"); it != j.end() && it->is_array()) {
    for (const auto& m : *it) {
      if (!m.is_object()) return std::nullopt;
      auto staged = m.find("staged");
      ch.moves.push_back({textOf(m, "from"), textOf(m, "to"), staged != m.end() && *staged == true});
    }
  }
  if (auto it = j.find("stage"); it != j.end() && it->is_array()) {
    for (const auto& s : *it) {
      if (s.is_string()) ch.stage.push_back(s.get<std::string>());
    }
  }
  if (auto it = j.find("about"); it != j.end()) ch.about = *it;
  return ch;
}

platform::Error writeJournal(const std::string& path, const Change& c) {
  nlohmann::json j = {{"kind", c.kind},   {"mods", c.mods},   {"state", c.state},
                      {"time", c.time},   {"moves", movesJson(c.moves)},
                      {"stage", c.stage}, {"about", c.about}};
  if (!c.notice.empty()) j["notice"] = c.notice;
  std::string text;
  try {
    text = j.dump(1);
  } catch (const nlohmann::json::exception&) {
    // A name that is not UTF-8 can't be kept exactly, so the change is refused.
    return {EILSEQ, false, "not UTF-8"};
  }
  const std::string temp = path + ".tmp";
  if (platform::Error e = platform::writeFile(temp, text, true)) return e;
  return platform::replaceFile(temp, path);
}

std::string journalText(const std::string& path) {
  platform::Contents c = platform::readFile(path);
  return c.err ? "" : std::move(c.bytes);
}

void restoreJournal(const std::string& path, const std::string& text) {
  if (text.empty()) {
    platform::removeFile(path);
    return;
  }
  const std::string temp = path + ".tmp";
  if (!platform::writeFile(temp, text, true)) platform::replaceFile(temp, path);
}

Renamer changeRenamer() {
  const int fail = testStep("BURROW_TEST_FAIL");
  const int pause = testStep("BURROW_TEST_PAUSE");
  if (fail == 0 && pause == 0) return platform::moveFolder;
  auto count = std::make_shared<int>(0);
  return [=](const std::string& from, const std::string& to) -> platform::Error {
    ++*count;
    if (*count == fail) return {1, false, "test failure"};
    platform::Error e = platform::moveFolder(from, to);
    if (*count == pause) {
      for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
    }
    return e;
  };
}

std::string runMoves(const std::vector<Move>& moves, const Renamer& rename) {
  for (std::size_t i = 0; i < moves.size(); ++i) {
    platform::Error err = rename(moves[i].from, moves[i].to);
    if (!err) continue;
    putBack(moves, i);
    return "rename " + moves[i].from + " " + moves[i].to + ": " + err.message;
  }
  return "";
}

std::string beginChange(const std::string& journal, const Change& c, std::string& before) {
  before = journalText(journal);
  if (writeJournal(journal, c)) {
    restoreJournal(journal, before);
    return kNoJournal;
  }
  return "";
}

std::string finishChange(const std::string& journal, Change& c, const std::string& before,
                         const Renamer& rename) {
  std::string err = runMoves(c.moves, rename);
  if (err.empty()) {
    c.state = "done";
    if (!writeJournal(journal, c)) return "";
    // A change the journal doesn't show done would be undone at the next
    // start, so it is undone now.
    putBack(c.moves, c.moves.size());
    err = kNoJournal;
  }
  restoreJournal(journal, before);
  return err;
}

std::string commitChange(const std::string& journal, Change& c, const Renamer& rename) {
  std::string before;
  std::string err = beginChange(journal, c, before);
  return err.empty() ? finishChange(journal, c, before, rename) : err;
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

void recoverChanges(const std::string& journal) {
  std::optional<Change> c = readJournal(journal);
  if (!c || c->state != "running") return;
  std::string stuck;
  for (std::size_t k = c->moves.size(); k-- > 0;) {
    const Move& m = c->moves[k];
    // Only a rename that was made is reversed.
    if (!exists(m.to) || exists(m.from)) continue;
    if (platform::moveFolder(m.to, m.from)) stuck += (stuck.empty() ? "" : "、") + m.to;
  }
  for (const std::string& s : c->stage) {
    // Only this program's own staging folders, directly in the Mods folder.
    if (isStageName(native::base(s)) && native::parent(s) == c->mods) removeTree(s);
  }
  c->state = "rolledback";
  c->notice = stuck.empty() ? std::string(kRolledBack) : kRolledBackPartly + stuck;
  writeJournal(journal, *c);
}
