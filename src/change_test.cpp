// The change run on the in-memory platform: the roll-back at start undoes
// only what was done and removes only what carries the change's marker; a
// run that fails or is never committed puts everything back; every kind of
// change is whole at every step.
#include "change.h"

#include <gtest/gtest.h>

#include "apply.h"
#include "backups.h"
#include "install_run.h"
#include "platform/memory.h"
#include "test_mods.h"
#include "toggle.h"
#include "tree.h"
#include "undo.h"

namespace {

namespace memory = platform::memory;

class Run : public testmods::ModsOnMemory {
 protected:
  // The journal of an earlier change, for a run to put back.
  std::string earlier() const {
    Change c;
    c.state = ChangeState::Seen;
    c.mods = mods;
    EXPECT_FALSE(writeJournal(journal(), c));
    return memory::bytesOf(journal());
  }
  void write(const Change& c) const { ASSERT_FALSE(writeJournal(journal(), c)); }
  Change update(std::size_t done) const {
    Change c;
    c.kind = ChangeKind::Install;
    c.id = "0011223344556677";
    c.mods = mods;
    c.stage = {in(".burrow-stage-1")};
    c.made = {in(".burrow-backup"), in(".burrow-backup/20261225-100000")};
    c.moves = {{in("Lan"), in(".burrow-backup/20261225-100000/Lan")}, {in(".burrow-stage-1"), in("Lan"), true}};
    c.done = done;
    return c;
  }
};

// A one-mod update killed right after the journal was written: the stage
// was never made, yet the installed mod stood at the staged rename's target.
// The roll-back took that for a rename made and moved the mod into the
// stage, then removed the stage with the player's config.json and saves.
TEST_P(Run, ARollBackNeverReversesARenameThatWasNotMade) {
  mod("Lan", "Lan");
  put("Lan/config.json", "mine");
  const auto before = tree();
  write(update(0));
  recoverChanges(ctx);
  EXPECT_EQ(tree(), before);
  EXPECT_EQ(readJournal(journal()).change.notice, "上次的更改因程序意外中断而没有完成，已全部还原。");
}

TEST_P(Run, ARollBackReversesTheRecordedRenamesAndTheOneInFlight) {
  mod("Lan", "Lan");
  const auto before = tree();
  // The first rename recorded, the second made but not yet recorded.
  memory::addFolder(in(".burrow-backup/20261225-100000"));
  memory::addFolder(in(".burrow-stage-1"));
  memory::addFile(in(".burrow-stage-1/.burrow-change-0011223344556677"), "");
  memory::addFile(in(".burrow-stage-1/manifest.json"), testmods::manifest("Lan", "2"));
  ASSERT_FALSE(platform::moveFolder(in("Lan"), in(".burrow-backup/20261225-100000/Lan")));
  ASSERT_FALSE(platform::moveFolder(in(".burrow-stage-1"), in("Lan")));
  write(update(1));
  recoverChanges(ctx);
  EXPECT_EQ(tree(), before);
}

TEST_P(Run, OnlyAFolderWithThisChangesMarkerIsRemoved) {
  Change c = update(0);
  c.moves.clear();
  c.stage = {in(".burrow-stage-a"), in(".burrow-stage-b"), in(".burrow-stage-c")};
  put(".burrow-stage-a/player.txt", "not ours");
  put(".burrow-stage-b/.burrow-change-ffffffffffffffff", "");
  put(".burrow-stage-b/other.txt", "another change's");
  put(".burrow-stage-c/.burrow-change-0011223344556677", "");
  put(".burrow-stage-c/half.txt", "ours");
  write(c);
  recoverChanges(ctx);
  EXPECT_TRUE(memory::exists(in(".burrow-stage-a/player.txt")));
  EXPECT_TRUE(memory::exists(in(".burrow-stage-b/other.txt")));
  EXPECT_FALSE(memory::exists(in(".burrow-stage-c")));
}

TEST_P(Run, ARunNeverCommittedRemovesItsStagesAndLeavesTheJournalAsItWas) {
  const std::string was = earlier();
  const auto before = tree();
  {
    ChangeRun run(ctx, mods, ChangeKind::Install);
    std::string stage;
    ASSERT_EQ(run.stage(stage).text(), "");
    memory::addFile(native::join({stage, "manifest.json"}), "{}");
    EXPECT_NE(memory::bytesOf(journal()), was);
  }
  EXPECT_EQ(tree(), before);
  EXPECT_EQ(memory::bytesOf(journal()), was);
}

// Any one step failing, the rest going well: a batch is put back whole or
// goes in whole, the journal as it was or telling the change.
TEST_P(Run, AnyOneStepFailingPutsTheBatchBack) {
  for (const char* name : {"A", "B", "C"}) mod(name, name);
  const std::string was = earlier();
  const auto before = tree();
  auto post = [this] { return toggle(ctx, nlohmann::json{{"path", mods}, {"dirs", {"A", "B", "C"}}, {"on", false}}.dump()); };
  ASSERT_EQ(post(), (nlohmann::json{{"ok", true}}));
  const auto after = tree();
  const std::size_t steps = memory::changingCalls();
  for (std::size_t n = 1; n <= steps; ++n) {
    SetUp();
    for (const char* name : {"A", "B", "C"}) mod(name, name);
    earlier();
    memory::failNth(n);
    nlohmann::json a = post();
    memory::clearFailures();
    if (a.contains("error")) {
      EXPECT_EQ(tree(), before) << "step " << n;
      EXPECT_EQ(memory::bytesOf(journal()), was) << "step " << n;
    } else {
      EXPECT_EQ(tree(), after) << "step " << n;
    }
  }
}

// Independent renames are recorded once, at the end; one that reuses a path
// of an earlier one waits until that one is recorded.
TEST_P(Run, ARenameSharingAPathWaitsForTheEarlierOnesToBeRecorded) {
  mod("Lan", "Lan");
  std::vector<std::size_t> seen;
  ChangeRun run(ctx, mods, ChangeKind::Install, [&](const std::string& from, const std::string& to) {
    seen.push_back(readJournal(journal()).change.done);
    return platform::moveFolder(from, to);
  });
  std::string stage, backup;
  ASSERT_EQ(run.stage(stage).text(), "");
  ASSERT_EQ(run.backupFolder(backup).text(), "");
  memory::addFile(native::join({stage, "manifest.json"}), "{}");
  memory::addFolder(in("X"));
  run.planRename(in("X"), in("Y"));
  run.planRename(in("Lan"), native::join({backup, "Lan"}));
  run.planRename(stage, in("Lan"), true);
  ASSERT_EQ(run.commit({}).text(), "");
  EXPECT_EQ(seen, (std::vector<std::size_t>{0, 0, 2}));
  EXPECT_EQ(readJournal(journal()).change.done, 3u);
  EXPECT_FALSE(memory::exists(in("Lan/.burrow-change-" + readJournal(journal()).change.id))) << "the marker goes";
}

// An update cut short after the old folder went into the backup, and the
// player made a new folder of the mod's name before the next start: the
// roll-back said "已全部还原" and left the old version in the backup
// without a word.
TEST_P(Run, ARollBackThatFindsTheNameTakenSaysWhereTheOldVersionIs) {
  for (std::size_t done : {0u, 1u}) {
    SetUp();
    mod("Lan", "Lan");
    memory::addFolder(in(".burrow-backup/20261225-100000"));
    memory::addFolder(in(".burrow-stage-1"));
    memory::addFile(in(".burrow-stage-1/.burrow-change-0011223344556677"), "");
    ASSERT_FALSE(platform::moveFolder(in("Lan"), in(".burrow-backup/20261225-100000/Lan")));
    put("Lan/mine.txt", "the player's new folder");
    write(update(done));
    recoverChanges(ctx);
    const std::string copy = native::join({".burrow-backup", "20261225-100000", "Lan"});
    EXPECT_EQ(readJournal(journal()).change.notice,
              "上次的更改因程序意外中断而没有完成；还原时有目录未能移回：Lan 的旧版本在 " + copy +
                  "，因为 Mods 里已有同名文件夹")
        << done;
    EXPECT_EQ(memory::bytesOf(in("Lan/mine.txt")), "the player's new folder") << done;
    EXPECT_EQ(memory::bytesOf(in(".burrow-backup/20261225-100000/Lan/own.txt")), "Lan 1.0") << done;
    EXPECT_FALSE(memory::exists(in(".burrow-stage-1"))) << done;
  }
}

// A journal naming another installed game's Mods folder was acted on at
// start; it is trusted only for the Mods folder the state document names.
TEST_P(Run, AJournalOfAnotherModsFolderThanTheStateNamesIsSetAside) {
  const std::string other = installGame("Other Game");
  const std::string parked = native::join({other, ".burrow-off-Lan"});
  memory::addFile(native::join({parked, "manifest.json"}), "{}");
  Change c;
  c.kind = ChangeKind::Switch;
  c.id = "0011223344556677";
  c.mods = other;
  c.moves = {{native::join({other, "Lan"}), parked}};
  c.done = 1;
  struct Case {
    std::string state;  // the state document's path
    bool rolledBack;
  } cases[] = {{mods, false}, {native::parent(mods), false}, {other, true}, {"", true}};
  for (const Case& k : cases) {
    memory::addFile(ctx.statePath, nlohmann::json{{"path", k.state}}.dump());
    write(c);
    recoverChanges(ctx);
    EXPECT_EQ(memory::exists(native::join({other, "Lan"})), k.rolledBack) << k.state;
    EXPECT_EQ(memory::exists(badJournalPath(journal())), !k.rolledBack) << k.state;
    if (k.rolledBack) ASSERT_FALSE(platform::moveFolder(native::join({other, "Lan"}), parked));
    platform::removeFile(badJournalPath(journal()));
  }
}

// The kinds of change, each as a row: what the Mods folder holds before,
// and the change made on it.
class Kinds : public Run {
 protected:
  struct Kind {
    const char* name;
    std::function<void()> arrange, act;
  };
  void arrangeThree() {
    mod("A", "A");
    put("A/config.json", "mine A");
    mod("Pack/.burrow-off-B", "B");
    put("Pack/.burrow-off-B/data/save.json", "saved B");
  }
  void installThree() {
    install({incoming("A", "2", {{"a.txt", "new A"}}), incoming("B", "2", {{"b.txt", "new B"}}),
             incoming("C", "1", {{"c.txt", "new C"}}, "C")});
  }
  // A set left whose settings are saved (A's file now, Z's copy kept) and a
  // set entered whose copy replaces C's file as C is switched on.
  void arrangeSettings() {
    mod("A", "A");
    put("A/config.json", "A as played");
    mod(".burrow-off-C", "C");
    put(".burrow-off-C/Config.json", "C before");
    ASSERT_FALSE(writeStore(storePath(settingsFolder(ctx), "aaaaaaaaaaaaaaaa"), {{"Z", "Z", "Z", "config.json", "Z kept"}}));
    ASSERT_FALSE(
        writeStore(storePath(settingsFolder(ctx), "bbbbbbbbbbbbbbbb"), {{"C", "C", "C", "config.json", "C of the set"}}));
  }
  void applySettings() {
    ChangeRun run(ctx, mods, ChangeKind::Apply);
    ApplyRequest r{mods, {"A"}, {"C"}, "", {"aaaaaaaaaaaaaaaa", {{"A", "A", "A"}}}, {"bbbbbbbbbbbbbbbb", {{"C", "C", "C"}}}};
    (void)applySet(run, r, settingsFolder(ctx));
  }
  // Those that rename folders already there.
  std::vector<Kind> renames() {
    const std::string sep = windows() ? "\\" : "/";
    return {
        {"switch", [this] { for (const char* name : {"A", "B", "Pack/C"}) mod(name, name); },
         [this, sep] {
           toggle(ctx, nlohmann::json{{"path", mods}, {"dirs", {"A", "B", "Pack" + sep + "C"}}, {"on", false}}.dump());
         }},
        {"apply", [this] { for (const char* name : {"A", "B", ".burrow-off-C", "Pack/D", "Pack/.burrow-off-E"}) mod(name, name); },
         [this, sep] {
           ChangeRun run(ctx, mods, ChangeKind::Apply);
           (void)applySet(run, {mods, {"A", "B", "Pack" + sep + "D"}, {"C", "Pack" + sep + "E"}});
         }},
        {"undo", [this] {
           arrangeThree();
           installThree();
           memory::setNow(100);
         },
         [this] { handleUndo(Request{ctx, "", nlohmann::json{{"path", mods}}.dump()}); }},
        {"apply with settings", [this] { arrangeSettings(); }, [this] { applySettings(); }},
        {"undo of an apply with settings", [this] {
           arrangeSettings();
           applySettings();
           memory::setNow(100);
         },
         [this] { handleUndo(Request{ctx, "", nlohmann::json{{"path", mods}}.dump()}); }},
    };
  }
  // Those that stage folders and put them in.
  std::vector<Kind> puts() {
    return {
        {"install", [this] { arrangeThree(); }, [this] { installThree(); }},
        {"restore", [this] {
           mod("Lan", "Lan", "2");
           mod(".burrow-backup/20250101-000000/Lan", "Lan", "1");
         },
         [this] {
           ChangeRun run(ctx, mods, ChangeKind::Restore);
           std::vector<Incoming> one;
           one.push_back({"Lan", "Lan", "1", "Lan", [source = backupsIn(mods).at(0).path](const std::string& stage) {
                            return copyTree(source, stage) ? std::string("copy") : std::string();
                          }});
           InstallReport report;
           (void)installMods(run, std::move(one), report);
         }},
        {"overlay", [this] {
           mod("Lan", "Lan");
           put("Lan/i18n/de.json", "Deutsch");
         },
         [this] {
           ChangeRun run(ctx, mods, ChangeKind::Install);
           LooseWriter zh = [](std::size_t, const Parts& rest, const std::string& folder) {
             std::vector<std::string> parts{folder};
             parts.insert(parts.end(), rest.begin(), rest.end());
             return platform::writeFile(native::join(parts), "中文", false) ? std::string("write") : std::string();
           };
           InstallReport report;
           (void)installPlan(run, {{}, {{"Lan", "i18n", "zh.json"}}, "x"}, {}, zh, false, report);
         }},
        {"translation with its manifest", [this] {
           put("Lan/manifest.json", testmods::manifest("Lan", "1.0"));
           put("Lan/Lan.dll", "MZ");
           put("Lan/config.json", "mine");
         },
         [this] {
           const std::string zh = R"({"UniqueID": "Lan", "Version": "1.0", "Name": "灯笼", "EntryDll": "Lan.dll"})";
           installRoot("Lan", zh, {{"manifest.json", zh}, {"i18n/zh.json", "中文"}});
         }},
    };
  }
};

// Every kind of change, cut short after any of its steps and rolled back at
// the next start, or with one step failing and the rest going well, is
// whole: exactly as before or as after, nothing of before lost.
TEST_P(Kinds, EveryKindOfChangeIsWholeAtEveryStep) {
  std::vector<Kind> kinds = renames();
  for (Kind& k : puts()) kinds.push_back(std::move(k));
  for (const Kind& kind : kinds) {
    for (memory::After after : {memory::After::Stop, memory::After::Go}) {
      SCOPED_TRACE(std::string(kind.name) + (after == memory::After::Stop ? ", stopped" : ", one step failing"));
      SetUp();
      EXPECT_WHOLE(everyStep(kind.arrange, kind.act, after));
    }
  }
}

ON_BOTH_RULES(Kinds);
ON_BOTH_RULES(Run);

}  // namespace
