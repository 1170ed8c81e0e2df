// The controls of the in-memory platform, for unit tests: a file tree, the
// environment, the running programs, a clock and failures on demand, under
// either rule set for paths. A test file that includes this header is linked
// with the *_memory.cpp platform instead of the system's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace platform::memory {

enum class Rules { Posix, Windows };

// An empty tree under the given path rules (`native` follows them), nothing
// in the environment, no program running, no failure set, the clock at 1970
// in UTC.
void reset(Rules rules);
Rules rules();

// Absolute paths under the current rules; missing parent folders are made.
// Names compare byte for byte under both rule sets.
void addFolder(const std::string& path);
void addFile(const std::string& path, std::string bytes = "", std::int64_t mtime = 0);
void addLink(const std::string& path, const std::string& target);
bool exists(const std::string& path);
// The bytes of the file at path, links not followed; "" when there is none.
std::string bytesOf(const std::string& path);
// Every entry of the tree, in byte order.
std::vector<std::string> paths();

enum class Call {
  OwnStatus, TargetStatus, ListFolder, MoveFolder, RemoveFolder,  // folders
  ReadFile, WriteFile, ReplaceFile, MakeFolders, RemoveFile,       // files (WriteFile: NewFile's writes too)
  Run, ProcessList, StartDetached, ReadFrom,                       // process, game, files
};
// An input/output error, as the system would report it.
Error ioError();
// From now on `call` fails with err whenever its first path is `path` (any
// path when empty). A failed write leaves no file behind, as on disk.
void fail(Call call, const std::string& path = "", Error err = ioError());
// Counting the calls that change the tree from now on (MoveFolder,
// RemoveFolder, WriteFile, ReplaceFile, MakeFolders, RemoveFile; a NewFile's
// creation and each of its writes), the n-th fails with err (1: the next
// one). With After::Stop every later one fails too, as if the process had
// ended there: the tree stays as that call found it. With After::Throw the
// n-th throws std::bad_alloc instead, as a failed allocation would, and the
// later ones go well.
enum class After { Go, Stop, Throw };
void failNth(std::size_t n, After after = After::Go, Error err = ioError());
// How many calls that change the tree were made since the last reset.
std::size_t changingCalls();
// Every failure set is dropped; the tree stays.
void clearFailures();

void setEnv(const std::string& name, const std::string& value);
void setModsCandidates(std::vector<std::string> candidates);
// The text processList() answers.
void setRunning(std::string text);
// What run() answers for a program; a program without an answer can't start.
void answerRun(const std::string& program, RunResult result);
struct RunCall {
  std::string program;
  std::vector<std::string> args;
  std::string folder;     // startDetached's working folder
  bool detached = false;  // started by startDetached
};
std::vector<RunCall> runs();
std::vector<std::string> openedUrls();
std::vector<std::string> printedLines();
// The moment now() answers, and the minutes east of UTC that localTime() adds.
void setNow(std::int64_t seconds);
void setZoneMinutes(int minutes);

}  // namespace platform::memory
