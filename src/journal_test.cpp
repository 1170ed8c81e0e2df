// The journal on the in-memory platform: a hand-written journal that names
// anything outside its Mods folder, or isn't of this program's version, is
// set aside whole, at start and through "/undo", and nothing is moved.
#include "journal.h"

#include <gtest/gtest.h>

#include "change.h"
#include "platform/memory.h"
#include "test_mods.h"
#include "undo.h"

namespace {

namespace memory = platform::memory;

class Journalled : public testmods::ModsOnMemory {
 protected:
  // A journal naming the given moves, stages and made folders.
  std::string text(const std::string& state, const nlohmann::json& moves, const nlohmann::json& stage = nlohmann::json::array(),
                   const nlohmann::json& made = nlohmann::json::array(), const std::string& of = "") const {
    return nlohmann::json{{"version", 1}, {"kind", "install"}, {"state", state}, {"id", "00112233445566ff"},
                          {"mods", of.empty() ? mods : of}, {"time", "2026-12-25 10:00:00"}, {"moves", moves},
                          {"done", moves.size()}, {"stage", stage}, {"made", made}, {"about", nlohmann::json::object()}}
        .dump();
  }
  static nlohmann::json move(const std::string& from, const std::string& to) { return {{{"from", from}, {"to", to}}}; }
  struct Case {
    const char* what;
    std::string journal;
  };
  // Hand-written journals, each naming something it must not, over what
  // the arrange of the test below puts in.
  std::vector<Case> tampered() const {
    const std::string outside = at("elsewhere/Keep");
    const std::string sep = windows() ? "\\" : "/";
    return {
        {"a rename from outside", text("running", move(outside, in("Lan2")))},
        {"a rename to outside", text("done", move(outside, in("Lan")))},
        {"a relative path", text("running", move("Lan", in("Moved")))},
        {"a path climbing out", text("running", move(in("Lan") + sep + ".." + sep + ".." + sep + ".." + sep + "elsewhere", in("X")))},
        {"a path through a link", text("running", move(in("Linked") + sep + "Keep", in("Lan2")))},
        {"a stage outside", text("running", nlohmann::json::array(), {at("elsewhere/.burrow-stage-x")})},
        {"a made folder outside", text("running", nlohmann::json::array(), nlohmann::json::array(), {outside})},
        {"mods not a Mods folder", text("running", move(at("Other/NotMods/A"), at("Other/NotMods/B")), nlohmann::json::array(),
                                        nlohmann::json::array(), at("Other/NotMods"))},
        {"another version", [&] {
           nlohmann::json j = nlohmann::json::parse(text("running", move(in("Lan"), in("Lan2"))));
           j["version"] = 2;
           return j.dump();
         }()},
        {"no version", [&] {
           nlohmann::json j = nlohmann::json::parse(text("running", move(in("Lan"), in("Lan2"))));
           j.erase("version");
           return j.dump();
         }()},
        // Parsed whole, 60 MiB of journal cost 1.7 GB at start.
        {"a journal larger than any this program writes", [&] {
           std::string t = text("running", move(in("Lan"), in("Lan2")));
           return t + std::string(kJournalLimit + 1 - t.size(), ' ');
         }()},
        {"an unknown state", [&] {
           nlohmann::json j = nlohmann::json::parse(text("running", move(in("Lan"), in("Lan2"))));
           j["state"] = "half";
           return j.dump();
         }()},
    };
  }
  nlohmann::json last() {
    return handleLast(Request{ctx, "", nlohmann::json{{"path", mods}}.dump()});
  }
};

TEST_P(Journalled, AJournalOfThisProgramRoundTrips) {
  Change c;
  c.kind = ChangeKind::Apply;
  c.id = "0123456789abcdef";
  c.mods = mods;
  c.moves = {{in("A"), in(".burrow-off-A")}, {in(".burrow-stage-1"), in("B"), true}};
  c.done = 1;
  c.stage = {in(".burrow-stage-1")};
  c.made = {in(".burrow-backup"), in(".burrow-backup/20261225-100000-2")};
  c.about = {{"off", {"A"}}};
  mod("A", "A");
  ASSERT_FALSE(writeJournal(journal(), c));
  EXPECT_EQ(nlohmann::json::parse(memory::bytesOf(journal()))["version"], 1);
  Journal j = readJournal(journal());
  ASSERT_EQ(j.status, Journal::Status::Trusted);
  EXPECT_EQ(j.change.kind, ChangeKind::Apply);
  EXPECT_EQ(j.change.done, 1u);
  EXPECT_TRUE(j.change.moves[1].staged);
  EXPECT_EQ(j.change.made, c.made);
  EXPECT_EQ(kindText(j.change.kind), "apply");
}

// A record the next start would refuse to read is never written: the
// change is refused before its first step.
TEST_P(Journalled, ARecordTooLargeToReadBackIsNotWritten) {
  Change c;
  c.mods = mods;
  c.about = {{"off", std::vector<std::string>(kJournalLimit / 4, "A")}};
  EXPECT_TRUE(writeJournal(journal(), c));
  EXPECT_FALSE(memory::exists(journal()));
}

// Each of these once made the roll-back at start, or "/undo", rename, move
// into Mods or delete outside it.
TEST_P(Journalled, ATamperedJournalIsSetAsideAndNothingIsMoved) {
  mod("Lan", "Lan");
  memory::addFolder(at("elsewhere/Keep"));
  memory::addFile(at("elsewhere/Keep/precious.txt"), "kept");
  memory::addFolder(at("elsewhere/.burrow-stage-x"));
  memory::addFile(at("elsewhere/.burrow-stage-x/x.txt"), "mine");
  memory::addLink(in("Linked"), at("elsewhere"));
  memory::addFile(at("Other/StardewModdingAPI.exe"));
  memory::addFolder(at("Other/NotMods"));
  for (const Case& c : tampered()) {
    for (bool atStart : {true, false}) {
      const auto before = tree();
      memory::addFile(journal(), c.journal);
      if (atStart) {
        recoverChanges(ctx);
      } else {
        EXPECT_EQ(handleUndo(Request{ctx, "", nlohmann::json{{"path", mods}}.dump()}),
                  (nlohmann::json{{"error", "没有可以撤销的更改"}})) << c.what;
      }
      EXPECT_EQ(tree(), before) << c.what;
      EXPECT_EQ(memory::bytesOf(at("elsewhere/Keep/precious.txt")), "kept") << c.what;
      EXPECT_EQ(memory::bytesOf(at("elsewhere/.burrow-stage-x/x.txt")), "mine") << c.what;
      EXPECT_EQ(memory::bytesOf(badJournalPath(journal())), c.journal) << c.what;
      EXPECT_EQ(last(), (nlohmann::json{{"change", nullptr}, {"notice", std::string(kJournalUnfit)}})) << c.what;
      EXPECT_EQ(last(), (nlohmann::json{{"change", nullptr}})) << c.what << ": told once";
    }
  }
}

ON_BOTH_RULES(Journalled);

}  // namespace
