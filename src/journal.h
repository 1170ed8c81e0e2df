// The journal of changes to the Mods folder: one JSON file in the state
// folder, replaced whole through a temporary file and flushed, that holds
// the last change: its plan, how far it got, and what the page is told of
// it. The change run (change.h) writes it; nothing else changes the Mods
// folder from what it says. A journal is trusted only after every path in
// it was found inside its Mods folder.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "context.h"
#include "platform/platform.h"

constexpr int kJournalVersion = 1;
// The largest journal read; writeJournal refuses a change whose record
// would come near it (a switch of 10,000 mods takes about 2 MiB).
constexpr std::size_t kJournalLimit = 4u << 20;

enum class ChangeKind { Install, Restore, Switch, Apply, Undo };
// Running from before its first step; Done once all its renames were made;
// RolledBack when the next start found it running and put it back, or found
// the journal unfit to trust; Seen once the page was told so.
enum class ChangeState { Running, Done, RolledBack, Seen };

// The kind as the page is told it: "install", "restore", "switch"...
std::string kindText(ChangeKind kind);

struct Move {
  std::string from, to;
  // The folder came from a staging folder: undoing it moves it into the
  // backup folder instead of back to where it came from.
  bool staged = false;
};

struct Change {
  ChangeKind kind = ChangeKind::Switch;
  ChangeState state = ChangeState::Running;
  std::string id;    // names the change in its stage markers
  std::string mods;  // the Mods folder it changed
  std::string time;  // local time, YYYY-MM-DD HH:MM:SS
  std::vector<Move> moves;
  std::size_t done = 0;            // the first `done` moves were made and recorded
  std::vector<std::string> stage;  // its staging folders, directly in mods
  std::vector<std::string> made;   // backup folders it makes, removed again when left empty, outer first
  nlohmann::json about;            // what the page is told of the change
  std::string notice;              // set by a roll-back
};

std::string journalPath(const Context& ctx);
// Where a journal that can't be trusted is set aside.
std::string badJournalPath(const std::string& journal);

// The journal as read: none, one to trust, or one to set aside (unreadable,
// of another version, naming a path outside its Mods folder, or of a Mods
// folder that is none).
struct Journal {
  enum class Status { None, Trusted, Unfit } status = Status::None;
  Change change;
};
Journal readJournal(const std::string& path);

// Replaces the journal, flushed to disk.
platform::Error writeJournal(const std::string& path, const Change& c);

// The journal's whole text as it is, to be put back when a change ends
// before it did anything; "" when there is none.
std::string journalText(const std::string& path);
void restoreJournal(const std::string& path, const std::string& text);

// Moves an unfit journal to journal.json.bad and leaves in its place one
// that tells the page, once, that the last change could not be checked.
void setJournalAside(const std::string& path);
extern const char kJournalUnfit[];

// Whether p names something strictly below mods, under the path rules, with
// no ".." and no link or junction between mods and it.
bool insideMods(const std::string& mods, const std::string& p);

// Local time now: YYYYMMDD-HHMMSS for folder names and YYYY-MM-DD HH:MM:SS.
struct Stamp {
  std::string folder, text;
};
Stamp stampNow();
