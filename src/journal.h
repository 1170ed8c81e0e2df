// The journal of changes to the Mods folder: every switch batch, install
// and undo is written to it before its first rename, so that the last
// completed change can be undone and one cut short by a crash rolled back
// at the next start. One JSON file in the state folder, replaced whole
// through a temporary file like the state file.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "context.h"
#include "platform/platform.h"

using Renamer = std::function<platform::Error(const std::string& from, const std::string& to)>;

struct Move {
  std::string from, to;
  // The folder came from a staging folder: undoing it moves it into the
  // backup folder instead of back to where it came from.
  bool staged = false;
};

// A change as the journal keeps it. state: "running" from before its
// first rename, "done" once all renames succeeded, "rolledback" when the
// next start found it running and put it back, "seen" once the page was
// told so.
struct Change {
  std::string kind;  // "install", "restore", "switch", "apply", "undo"
  std::string mods;
  std::string state = "running";
  std::string time;                 // local time, YYYY-MM-DD HH:MM:SS
  std::vector<Move> moves;
  std::vector<std::string> stage;   // staging folders, removed by a roll-back
  nlohmann::json about;             // what the page is told of the change
  std::string notice;               // set by a roll-back
};

std::string journalPath(const Context& ctx);
std::optional<Change> readJournal(const std::string& path);
platform::Error writeJournal(const std::string& path, const Change& c);

// The journal's whole text as it is, to be put back when a change fails
// before it did anything; "" when there is none.
std::string journalText(const std::string& path);
void restoreJournal(const std::string& path, const std::string& text);

// platform::moveFolder, with the test-only faults of BURROW_TEST_FAIL (the
// n-th rename of each change fails) and BURROW_TEST_PAUSE (the process
// stops for good after the n-th rename, to be killed), honoured only when
// BURROW_TEST is set.
Renamer changeRenamer();

// Renames each move in order. When one fails, the earlier ones are renamed
// back, last first, and the answer is the rename failure text; "" when all
// succeeded.
std::string runMoves(const std::vector<Move>& moves, const Renamer& rename);

// A change in two steps: begin writes it as running (the journal's earlier
// text kept in before); finish makes its renames and marks it done. When a
// rename fails, or the journal can't be written, the renames made are put
// back and so is the journal's earlier text. Each gives "" or the error text.
std::string beginChange(const std::string& journal, const Change& c, std::string& before);
std::string finishChange(const std::string& journal, Change& c, const std::string& before,
                         const Renamer& rename);
std::string commitChange(const std::string& journal, Change& c, const Renamer& rename);

// Local time now: YYYYMMDD-HHMMSS for folder names and YYYY-MM-DD HH:MM:SS.
struct Stamp {
  std::string folder, text;
};
Stamp stampNow();

// At start: a change the journal shows running is put back (its renames
// reversed, its staging folders removed) and marked rolled back.
void recoverChanges(const std::string& journal);

// Whether the name is one of this program's staging folders.
bool isStageName(const std::string& name);
extern const char kStagePrefix[];  // ".burrow-stage-"
