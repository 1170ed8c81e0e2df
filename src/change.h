// The one door to the Mods folder: every change to it ("/toggle",
// "/apply", "/install", "/restore", "/undo") is a ChangeRun, which checks
// that it may begin, holds the switch lock, keeps the journal, owns its
// staging folders and makes its renames.
//
// The lock rule: Context::switchLock is held by a ChangeRun from its start
// to its end, and by readLast while it reads and marks the journal; nothing
// else takes it, and everything that reads or writes the journal or the
// Mods folder's own folders for a change does so inside one of the two;
// the settings stores (settings_store.h) are replaced under it too.
//
// The protocol, which a crash at any point leaves as before or as after:
// - a staging folder is listed in the journal before it is made, and holds
//   a marker naming its change (".burrow-change-<id>") until it reaches its
//   place; a folder is removed, by a failed run or by the roll-back at
//   start, only when it carries that marker;
// - before the first rename the journal holds every planned rename;
// - a rename is recorded as done before any later rename that shares a path
//   with it begins, and all are at the end. So the renames not recorded
//   never share a path, but for the first of them with earlier ones: each
//   was made exactly when its source is gone and its target is there
//   (every target was free when its rename began), and one that shares a
//   path with an earlier rename and is not the first unrecorded can't have
//   begun. The roll-back reverses the recorded ones, newest first, and of
//   the others those that were made; nothing else;
// - folders the renames need inside the backup folder are listed first too,
//   and removed again when a roll-back leaves them empty.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "context.h"
#include "journal.h"
#include "refusal.h"

extern const char kCheckFailed[];         // "无法检查游戏进程，暂未切换"
extern const char kGameRunning[];         // "请先退出星露谷，再切换模组。"
extern const char kGameRunningInstall[];  // "请先退出星露谷，再安装模组。"

// Whether the game (or SMAPI) runs; nullopt when the list of running
// programs can't be had.
std::optional<bool> gameRunning();

// The tests every change to the Mods folder begins with: the path is the
// Mods folder the page scanned, and the game is not running (an install or
// restore says so in its own words).
Refusal changeRefusal(Context& ctx, const std::string& path, ChangeKind kind);

// The renames of a switch batch, planned name by name before the first is
// made: each name must stand for a mod folder spelled exactly as it is on
// disk (a file system that ignores case would take "OLD" or "Old." for
// "Old" and change its letter case), named once, with its target free.
class SwitchPlan {
 public:
  explicit SwitchPlan(std::string mods);
  // Appends the name's rename, unless refused.
  Refusal add(const std::string& name, bool on, std::vector<Move>& moves);

 private:
  // Whether every part of path below the Mods folder is listed under that
  // very name.
  bool spelled(const std::string& path);
  std::string mods_;
  std::map<std::string, std::set<std::string>> listed_;
  std::set<std::string> given_;
};

using Renamer = std::function<platform::Error(const std::string& from, const std::string& to)>;
// platform::moveFolder, with the kill test's pause: BURROW_TEST_PAUSE=n stops
// the process for good after the n-th rename of each change, to be killed;
// honoured only when BURROW_TEST is set. Unit tests give their own renamer.
Renamer changeRenamer();

class ChangeRun {
 public:
  // Runs changeRefusal, then takes the switch lock for the run's life.
  ChangeRun(Context& ctx, const std::string& mods, ChangeKind kind, Renamer rename = changeRenamer());
  // A run never committed (or left by an exception) puts back the renames
  // it made, removes its staging folders and puts the journal back as it
  // was.
  ~ChangeRun();
  ChangeRun(const ChangeRun&) = delete;
  ChangeRun& operator=(const ChangeRun&) = delete;

  // Empty when the run may go on.
  const Refusal& refusal() const { return refusal_; }
  const std::string& mods() const { return change_.mods; }
  const Stamp& now() const { return now_; }
  // The journal's last change as the run found it, when it can be trusted
  // (an unfit journal was set aside).
  const std::optional<Change>& last();

  // New staging folders directly in the Mods folder, listed in the journal
  // at once, each with this change's marker in it: their paths into out,
  // unless refused. stage: one of them.
  Refusal stages(std::size_t n, std::vector<std::string>& out);
  Refusal stage(std::string& out);
  // The same directly in another folder of this program's own, the settings
  // folder of the state folder (settings_store.h), made when missing.
  Refusal stageIn(const std::string& folder, std::string& out);
  const std::string& id() const { return change_.id; }
  // This change's folder below Mods/.burrow-backup, made at commit: its
  // path into out, unless the backup folder is no real folder.
  Refusal backupFolder(std::string& out);
  // One rename of the plan, in order. A staged one moves a staging folder
  // to its place.
  void planRename(const std::string& from, const std::string& to, bool staged = false);
  const std::vector<Move>& moves() const { return change_.moves; }
  // Once committed, the backups of these mods (by ID key) beyond the newest
  // kept are pruned.
  void pruneAfter(std::set<std::string> keys) { prune_ = std::move(keys); }

  // Makes the renames, recording each as the protocol says; about is what
  // the page is told of the change. When refused, what was done is put
  // back first.
  Refusal commit(nlohmann::json about);

 private:
  Refusal begin();
  void readLast();
  Refusal stagesIn(const std::string& folder, std::size_t n, std::vector<std::string>& out);
  Refusal failAfter(std::size_t made, Refusal why);

  std::unique_lock<std::mutex> lock_;
  Refusal refusal_;
  std::string journal_, before_;
  bool begun_ = false, ended_ = false;
  std::size_t made_ = 0;  // renames made by commit so far
  Renamer rename_;
  Stamp now_;
  Change change_;
  std::optional<Change> last_;
  bool lastRead_ = false;
  std::string backup_;
  std::set<std::string> prune_;
};

// At start, before the first request: a change the journal shows running is
// rolled back as the protocol says and marked so; an unfit journal, or one
// of another Mods folder than the state document names (when it names one),
// is set aside; what a finished change left to tidy is tidied.
void recoverChanges(const Context& ctx);

// For "/last": the journal's change (an unfit journal set aside first), and
// the roll-back's notice, given once: the journal marks it seen.
struct LastChange {
  std::optional<Change> change;
  std::string notice;
};
LastChange readLast(Context& ctx);
