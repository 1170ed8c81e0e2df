#include "change.h"

#include <chrono>
#include <cstdlib>
#include <memory>
#include <set>
#include <thread>

#include "backups.h"
#include "entry_name.h"
#include "mods_path.h"
#include "own_names.h"
#include "paths.h"
#include "platform/platform.h"
#include "tree.h"

const char kCheckFailed[] = "无法检查游戏进程，暂未切换";
const char kGameRunning[] = "请先退出星露谷，再切换模组。";
const char kGameRunningInstall[] = "请先退出星露谷，再安装模组。";

std::optional<bool> gameRunning() {
  platform::ProcessList list = platform::processList();
  if (list.err) return std::nullopt;
  const std::string text = lowerAscii(list.text);
  for (const std::string& name : platform::gameNames()) {
    if (text.find(name) != std::string::npos) return true;
  }
  return false;
}

namespace {

const char kNotModFolder[] = "只支持独立模组目录";
const char kFolderChanged[] = "目录已变动，请重新扫描";
const char kTargetTaken[] = "目标名称已存在，未覆盖";
const char kNamedTwice[] = "同一目录列出了两次";
const char kNoJournal[] = "无法写入更改记录，未做任何更改";
const char kRolledBack[] = "上次的更改因程序意外中断而没有完成，已全部还原。";
const char kRolledBackPartly[] = "上次的更改因程序意外中断而没有完成；还原时有目录未能移回：";


bool hasManifest(const std::string& folder) {
  platform::Contents c =
      platform::readFile(native::join({folder, "manifest.json"}), platform::kReadLimit, platform::Links::Refuse);
  return !c.err && !c.bytes.empty();
}

// The n-th rename, counted per change, as the kill test asked for it; 0 for none.
int testStep(const char* name) {
  if (platform::getEnv("BURROW_TEST").empty()) return 0;
  return std::atoi(platform::getEnv(name).c_str());
}


// The paths earlier renames used, to tell whether a rename shares one with
// them: the same path, or one inside the other.
class Touched {
 public:
  explicit Touched(std::string mods) : mods_(std::move(mods)), fold_(nativeNameRules().foldCase) {}
  bool shares(const Move& m) const { return shares(m.from) || shares(m.to); }
  void add(const Move& m) {
    for (const std::string* p : {&m.from, &m.to}) {
      exact_.insert(key(*p));
      for (std::string up = native::parent(*p); up != *p && up != mods_; up = native::parent(up)) {
        above_.insert(key(up));
        if (native::parent(up) == up) break;
      }
    }
  }

 private:
  std::string key(const std::string& p) const { return fold_ ? foldCase(p) : p; }
  bool shares(const std::string& p) const {
    const std::string k = key(p);
    if (exact_.count(k) || above_.count(k)) return true;
    for (std::string up = native::parent(p); up != p && up != mods_; up = native::parent(up)) {
      if (exact_.count(key(up))) return true;
      if (native::parent(up) == up) break;
    }
    return false;
  }
  std::string mods_;
  bool fold_;
  std::set<std::string> exact_, above_;
};

// A rename the roll-back could not reverse, and why: its source is taken
// again (the player made a folder of that name meanwhile), or the rename
// back failed.
struct Stuck {
  Move move;
  bool taken = false;
};

// Reverses the first n renames, newest first: those below `recorded` as
// recorded; of the others, those the disk shows made, but never one that
// shares a path with an earlier rename unless it is the first not recorded:
// it can't have begun. A rename whose source is there again is never
// reversed over it. The ones that could not be moved back.
std::vector<Stuck> reverse(const std::string& mods, const std::vector<Move>& moves, std::size_t n,
                           std::size_t recorded) {
  std::vector<bool> waits(n, false);
  Touched touched(mods);
  for (std::size_t k = 0; k < n; ++k) {
    waits[k] = k > recorded && touched.shares(moves[k]);
    touched.add(moves[k]);
  }
  std::vector<Stuck> stuck;
  for (std::size_t k = n; k-- > 0;) {
    const Move& m = moves[k];
    const bool there = exists(m.to), source = exists(m.from);
    if (k < recorded) {
      // Put back already by a run that was cut short while putting back.
      if (!there && source) continue;
    } else if (waits[k] || !there || (source && m.staged)) {
      continue;  // not made: a stage is never made again once it moved
    }
    if (there && source) stuck.push_back({m, true});
    else if (platform::moveFolder(m.to, m.from)) stuck.push_back({m, false});
  }
  return stuck;
}

// What the roll-back tells of a folder it could not put back.
std::string stuckText(const std::string& mods, const Stuck& s) {
  if (!s.taken) return s.move.to;
  return native::relative(mods, s.move.from) + " 的旧版本在 " + native::relative(mods, s.move.to) +
         "，因为 Mods 里已有同名文件夹";
}

void removeStages(const Change& c) {
  for (const std::string& s : c.stage) removeMarked(s, markerName(c.id));
  // Deepest first: a stamp folder before the backup folder that holds it.
  for (auto f = c.made.rbegin(); f != c.made.rend(); ++f) removeEmptyFolders(*f);
}

// What a finished change leaves: the markers in the folders that reached
// their place, and the backup folders left empty (renames out of them, or
// made for renames that never came).
void tidyAfter(const Change& c) {
  const std::string backups = native::join({c.mods, kBackupFolder});
  for (const Move& m : c.moves) {
    if (m.staged) platform::removeFile(native::join({m.to, markerName(c.id)}));
    if (!native::relative(backups, m.from).empty()) removeEmptyUpTo(native::parent(m.from), backups);
  }
  // A stage files were moved out of, left with its marker alone.
  for (const std::string& s : c.stage)
    if (exists(s)) removeMarked(s, markerName(c.id));
  for (auto f = c.made.rbegin(); f != c.made.rend(); ++f) removeEmptyFolders(*f);
  tidyBackups(c.mods);
}

}  // namespace

Refusal changeRefusal(Context& ctx, const std::string& path, ChangeKind kind) {
  if (!scannedMods(ctx, path)) return kPathChanged;
  std::optional<bool> running = gameRunning();
  if (!running) return kCheckFailed;
  if (*running) return kind == ChangeKind::Install || kind == ChangeKind::Restore ? kGameRunningInstall : kGameRunning;
  return {};
}

SwitchPlan::SwitchPlan(std::string mods) : mods_(std::move(mods)) {}

bool SwitchPlan::spelled(const std::string& path) {
  for (std::string p = path; p != mods_; p = native::parent(p)) {
    const std::string up = native::parent(p);
    if (up == p) return false;
    auto it = listed_.find(up);
    if (it == listed_.end()) {
      std::set<std::string>& names = listed_[up];
      for (const platform::Entry& e : platform::listFolder(up).entries) names.insert(e.name);
      it = listed_.find(up);
    }
    if (!it->second.count(native::base(p))) return false;
  }
  return true;
}

Refusal SwitchPlan::add(const std::string& name, bool on, std::vector<Move>& moves) {
  if (!valid(mods_, name)) return kNotModFolder;
  std::string plain = native::join({mods_, name});
  std::string off = native::join({mods_, switchedOff(name)});
  const std::string key = nativeNameRules().foldCase ? foldCase(native::clean(plain)) : native::clean(plain);
  if (!given_.insert(key).second) return kNamedTwice;
  std::string from = on ? off : plain;
  std::string to = on ? plain : off;
  platform::Status src = platform::ownStatus(from);
  if (src.err || !(src.kind & platform::kFolder) || !hasManifest(from) || !spelled(from)) return kFolderChanged;
  if (exists(to)) return kTargetTaken;
  moves.push_back({std::move(from), std::move(to), false});
  return {};
}

Renamer changeRenamer() {
  const int pause = testStep("BURROW_TEST_PAUSE");
  if (pause == 0) return platform::moveFolder;
  auto count = std::make_shared<int>(0);
  return [=](const std::string& from, const std::string& to) -> platform::Error {
    platform::Error e = platform::moveFolder(from, to);
    if (++*count == pause) {
      for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
    }
    return e;
  };
}

ChangeRun::ChangeRun(Context& ctx, const std::string& mods, ChangeKind kind, Renamer rename)
    : refusal_(changeRefusal(ctx, mods, kind)), journal_(journalPath(ctx)), rename_(std::move(rename)),
      now_(stampNow()) {
  change_.kind = kind;
  change_.mods = mods;
  change_.time = now_.text;
  change_.id = randomKey();
  if (refusal_) return;
  lock_ = std::unique_lock(ctx.switchLock);
}

// Read when first asked for, or when the run begins to write: checking
// a journal costs a status per folder it names (about 80 ms after an
// install of 5,000 mods), which a dry run, needing none of it, never pays.
void ChangeRun::readLast() {
  if (lastRead_) return;
  lastRead_ = true;
  Journal j = readJournal(journal_);
  if (j.status == Journal::Status::Unfit) setJournalAside(journal_);
  if (j.status == Journal::Status::Trusted) last_ = std::move(j.change);
}

const std::optional<Change>& ChangeRun::last() {
  readLast();
  return last_;
}

ChangeRun::~ChangeRun() {
  if (ended_) return;
  // Also on the way out of a handler that threw: what was renamed goes
  // back before the answer says nothing was changed.
  try {
    (void)failAfter(made_, {});
  } catch (...) {
    // Left as the journal says, for the roll-back at the next start.
  }
}

Refusal ChangeRun::begin() {
  readLast();
  if (!begun_) {
    before_ = journalText(journal_);
    begun_ = true;
  }
  if (writeJournal(journal_, change_)) return kNoJournal;
  return {};
}

Refusal ChangeRun::stages(std::size_t n, std::vector<std::string>& out) {
  return stagesIn(change_.mods, n, out);
}

Refusal ChangeRun::stageIn(const std::string& folder, std::string& out) {
  // The folder stands before the journal names a stage in it, so that the
  // journal's check finds the stage inside a real folder.
  if (platform::Error e = platform::makeFolders(folder)) return "无法写入临时目录：" + e.message;
  std::vector<std::string> one;
  Refusal no = stagesIn(folder, 1, one);
  if (!no) out = one.front();
  return no;
}

Refusal ChangeRun::stagesIn(const std::string& folder, std::size_t n, std::vector<std::string>& out) {
  const std::size_t first = change_.stage.size();
  std::size_t k = first + 1;
  for (std::size_t i = 0; i < n; ++i) {
    std::string path;
    while (path.empty() || exists(path)) path = native::join({folder, kStagePrefix + now_.folder + "-" + std::to_string(k++)});
    change_.stage.push_back(path);
  }
  if (Refusal no = begin()) {
    change_.stage.resize(first);
    return no;
  }
  out.assign(change_.stage.begin() + static_cast<std::ptrdiff_t>(first), change_.stage.end());
  for (const std::string& path : out) {
    platform::Error e = platform::makeFolders(path);
    if (!e) e = platform::writeFile(native::join({path, markerName(change_.id)}), change_.id, false);
    if (e) return "无法写入临时目录：" + e.message;
  }
  return {};
}

Refusal ChangeRun::stage(std::string& out) {
  std::vector<std::string> one;
  Refusal no = stages(1, one);
  if (!no) out = one.front();
  return no;
}

Refusal ChangeRun::backupFolder(std::string& out) {
  if (backup_.empty()) {
    if (const char* fault = backupFolderFault(change_.mods)) return fault;
    const std::string base = native::join({change_.mods, kBackupFolder});
    // The backup folder itself when this change is the first to need it.
    if (!exists(base)) change_.made.push_back(base);
    backup_ = freshBackupRoot(change_.mods, now_);
    change_.made.push_back(backup_);
  }
  out = backup_;
  return {};
}

void ChangeRun::planRename(const std::string& from, const std::string& to, bool staged) {
  change_.moves.push_back({from, to, staged});
}

Refusal ChangeRun::commit(nlohmann::json about) {
  if (refusal_) return refusal_;
  change_.about = std::move(about);
  if (change_.moves.empty()) return {};
  if (Refusal no = begin()) return failAfter(0, no);
  // The folders the renames go into inside this change's backup folder.
  for (const std::string& root : change_.made) {
    for (const Move& m : change_.moves) {
      if (native::relative(root, m.to).empty()) continue;
      if (platform::Error e = platform::makeFolders(native::parent(m.to)))
        return failAfter(0, "无法写入临时目录：" + e.message);
    }
    if (const char* fault = backupFolderFault(change_.mods)) return failAfter(0, fault);
  }
  Touched touched(change_.mods);
  const std::size_t n = change_.moves.size();
  for (std::size_t j = 0; j < n; ++j) {
    const Move& m = change_.moves[j];
    if (change_.done < j && touched.shares(m)) {
      change_.done = j;
      if (writeJournal(journal_, change_)) return failAfter(j, kNoJournal);
    }
    if (platform::Error err = rename_(m.from, m.to)) return failAfter(j, "rename " + m.from + " " + m.to + ": " + err.message);
    made_ = j + 1;
    touched.add(m);
  }
  change_.done = n;
  change_.state = ChangeState::Done;
  if (writeJournal(journal_, change_)) return failAfter(n, kNoJournal);
  ended_ = true;
  try {
    tidyAfter(change_);
    if (!prune_.empty()) pruneBackups(change_.mods, prune_);
  } catch (...) {
    // The change is in; what is left to tidy the next start tidies.
  }
  return {};
}

// The first `made` renames were made: they are put back, the stages and
// backup folders removed and the journal put back as it was; when a folder
// can't be moved back, the journal keeps it for the roll-back at start.
Refusal ChangeRun::failAfter(std::size_t made, Refusal why) {
  ended_ = true;
  std::vector<Stuck> stuck = reverse(change_.mods, change_.moves, made, made);
  removeStages(change_);
  if (stuck.empty()) {
    if (begun_) restoreJournal(journal_, before_);
    return why;
  }
  change_.state = ChangeState::Running;
  change_.moves.clear();
  for (auto s = stuck.rbegin(); s != stuck.rend(); ++s) change_.moves.push_back(s->move);
  change_.done = change_.moves.size();
  writeJournal(journal_, change_);
  return why;
}

void recoverChanges(const Context& ctx) {
  const std::string journal = journalPath(ctx);
  Journal j = readJournal(journal);
  if (j.status == Journal::Status::None) return;
  Change& c = j.change;
  // A change of another Mods folder than the page's own is no change of this
  // program's to finish or put back there.
  const std::string named = namedMods(ctx.statePath);
  const bool acts = c.state == ChangeState::Running || c.state == ChangeState::Done;
  if (j.status == Journal::Status::Unfit || (acts && !named.empty() && c.mods != named))
    return setJournalAside(journal);
  if (c.state == ChangeState::Done) return tidyAfter(c);
  if (c.state != ChangeState::Running) return;
  std::vector<Stuck> stuck = reverse(c.mods, c.moves, c.moves.size(), c.done);
  removeStages(c);
  std::string list;
  for (const Stuck& s : stuck) list += (list.empty() ? "" : "、") + stuckText(c.mods, s);
  c.state = ChangeState::RolledBack;
  c.notice = stuck.empty() ? std::string(kRolledBack) : kRolledBackPartly + list;
  writeJournal(journal, c);
}

LastChange readLast(Context& ctx) {
  std::lock_guard lock(ctx.switchLock);
  const std::string journal = journalPath(ctx);
  Journal j = readJournal(journal);
  if (j.status == Journal::Status::Unfit) {
    setJournalAside(journal);
    j = readJournal(journal);
  }
  LastChange out;
  if (j.status != Journal::Status::Trusted) return out;
  if (j.change.state == ChangeState::RolledBack) {
    // Told once: the page shows it at its first look after the start.
    out.notice = j.change.notice;
    j.change.state = ChangeState::Seen;
    writeJournal(journal, j.change);
  }
  out.change = std::move(j.change);
  return out;
}
