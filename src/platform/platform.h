// Everything the program needs of the operating system. Each group below is
// one pair of files, x_posix.cpp and x_win32.cpp, defining the same
// functions; CMake picks one side. Unit tests link x_memory.cpp instead
// (controls in memory.h). No OS header may be included here. Paths are UTF-8 text everywhere; the
// Win32 side converts at the boundary. The `native` path rules of paths.h are
// the pair path_native_*.cpp.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A failure as a value. code is the system's own error number (errno or
// GetLastError); notExist marks the "no such file / path" family, which
// callers treat differently from other failures.
struct Error {
  int code = 0;
  bool notExist = false;
  std::string message;  // the system's text for code
  bool link = false;    // a file Links::Refuse kept from being read
  explicit operator bool() const { return code != 0 || !message.empty(); }
};

// Kind flags of a file system entry. A regular file carries none of them.
enum Kind : unsigned {
  kFolder = 1,
  kLink = 2,
  kIrregular = 4,  // junctions and other reparse points
  kPipe = 8,
  kSocket = 16,
  kDevice = 32,
};

// folders_*: status, listing and renaming of the entries of a folder tree.

struct Status {
  Error err;
  unsigned kind = 0;
  std::uint64_t size = 0;
  std::int64_t mtime = 0;  // seconds since 1970-01-01 UTC
};

// Status of the path itself, links not followed. A folder that the system
// resolves to another place than the path (under Wine a Unix link looks like
// a folder) is a link; so is such a folder in a listing.
Status ownStatus(const std::string& path);
// Status with links followed.
Status targetStatus(const std::string& path);

// One entry of a folder listing. kind is its own status's kind, taken from
// the listing where the system tells it; err is set when that status was
// needed and failed.
struct Entry {
  std::string name;
  unsigned kind = 0;
  Error err;
};

// Entries in ascending byte order of their names, "." and ".." left out.
// On failure, err is set and entries holds what was listed before it. id
// tells the folder itself apart from every other one on the machine (its
// device and file number), or is {0, 0} when the system doesn't say cheaply;
// the Win32 side says nothing, and lists no folder that the system resolves
// elsewhere than inside its own folder instead.
struct Listing {
  std::vector<Entry> entries;
  Error err;
  std::uint64_t id[2] = {0, 0};
};
Listing listFolder(const std::string& path);

// Renames a folder; never replaces an existing entry at `to`.
Error moveFolder(const std::string& from, const std::string& to);

// Deletes an empty folder.
Error removeFolder(const std::string& path);

// files_*: whole files and the folders that hold them.

// Whole-file read of a regular file, at most `limit` bytes of it (a file
// longer than that fails with its first `limit` bytes); on failure, bytes
// holds what was read before it. Devices and pipes are refused unread: a
// manifest that is a link to /dev/zero would never end.
struct Contents {
  std::string bytes;
  Error err;
};
constexpr std::uint64_t kReadLimit = 4 << 20;
// Refuse: a file that is a link, or that the system resolves to another
// place than its folder (under Wine a Unix link looks like a plain file), is
// not read. For files inside the Mods folder.
enum class Links { Follow, Refuse };
Contents readFile(const std::string& path, std::uint64_t limit = kReadLimit, Links links = Links::Follow);

// A regular file read a piece at a time, opened as readFile opens it (links
// as `links` says, devices and pipes refused): a long log goes out as it is
// read, never held whole.
class FileReader {
 public:
  FileReader(const std::string& path, Links links);
  ~FileReader();
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;
  // The failure of the opening or of the last read.
  const Error& error() const { return err_; }
  // Reads up to n bytes into out: the count, 0 at the end, -1 on a failure.
  long long read(void* out, std::size_t n);

 private:
  void* handle_ = nullptr;
  Error err_;
  std::string bytes_;  // the in-memory side's copy
  std::size_t at_ = 0;
};

// Creates or truncates the file (0644 when created, as the umask allows, as
// a player's own tools make files), writes all bytes and,
// when durable, flushes them to the disk before closing. A failed write
// removes the file, so a full disk doesn't keep the part that fitted.
Error writeFile(const std::string& path, std::string_view bytes, bool durable);

// Copies the regular file `from` (refused as readFile refuses it, a link
// with Error::link set) into
// `to`, created or truncated, in pieces of at most 1 MiB: a file of any
// size costs no more memory than that. A failed copy removes `to`.
Error copyFile(const std::string& from, const std::string& to, Links links);

// Replaces `to` by `from` (both files on one volume), the directory entry
// made durable where the system allows it.
Error replaceFile(const std::string& from, const std::string& to);

// Up to `limit` bytes of a regular file from `offset` on, with the file's
// size and modification time at the read: a log followed while it grows is
// read a new piece at a time, never whole again. Nothing past the end.
struct Piece {
  std::string bytes;
  std::uint64_t size = 0;
  std::int64_t mtime = 0;  // seconds since 1970-01-01 UTC
  Error err;
};
Piece readFrom(const std::string& path, std::uint64_t offset, std::uint64_t limit);

// Creates a folder and its missing parents, 0755 as the umask allows.
Error makeFolders(const std::string& path);

// Deletes a file or a link (one to a folder and a junction included, never
// what it leads to); a missing entry is no failure.
Error removeFile(const std::string& path);

// A file that did not exist before, written piece by piece: unpacked
// entries go to disk as they are inflated.
class NewFile {
 public:
  explicit NewFile(const std::string& path);
  ~NewFile();
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;
  // The failure of the creation or of the last write.
  const Error& error() const { return err_; }
  bool write(const void* data, std::size_t n);
  Error close();

 private:
  void* handle_ = nullptr;
  Error err_;
};

// spool_*: large uploads kept outside memory.

// A temporary file that is removed when the object goes away; used to spool
// large uploads. Reads at any offset.
class SpoolFile {
 public:
  SpoolFile();
  ~SpoolFile();
  SpoolFile(const SpoolFile&) = delete;
  SpoolFile& operator=(const SpoolFile&) = delete;
  bool ok() const;
  bool append(const void* data, std::size_t n);
  // Reads up to n bytes at offset; returns the count read, or -1 on failure.
  long long readAt(std::uint64_t offset, void* out, std::size_t n);
  std::uint64_t size() const { return size_; }

 private:
  void* handle_ = nullptr;
  std::uint64_t size_ = 0;
};

// process_*: starting other programs.

// Runs a program with its window hidden, waits for it and captures its
// standard output. Fails when it can't start or exits with a status other
// than 0.
struct RunResult {
  Error err;
  int status = 0;
  std::string out;
};
RunResult run(const std::string& program, const std::vector<std::string>& args);

// Starts a program on its own, in the working folder given, and doesn't
// wait for it: on POSIX in a session of its own, outliving this process;
// on Windows with a console window of its own. Fails when it can't start.
Error startDetached(const std::string& program, const std::vector<std::string>& args, const std::string& folder);

// Hands the URL to the user's default browser and waits for the hand-off
// program to end; its outcome is ignored.
void openBrowser(const std::string& url);

// game_*: where the game is installed and whether it runs.

// Steam game folder candidates (each ending in the Mods folder), in the order
// detect tries them.
std::vector<std::string> modsCandidates();

// File names accepted as SMAPI's launcher beside the Mods folder.
const std::vector<std::string>& launcherNames();
// The one "开始游戏" starts: StardewModdingAPI.exe on Windows, SMAPI's
// StardewModdingAPI script on Linux and macOS.
const std::string& playLauncher();

// Text listing the running programs, to be lower-cased and searched for the
// names gameNames() gives. Fails when the list can't be had.
struct ProcessList {
  Error err;
  std::string text;
};
ProcessList processList();
const std::vector<std::string>& gameNames();

// text_*: text in the code pages of old Windows tools, through the system's
// own converter.

// The bytes read in a Windows code page (936: the Chinese GBK; 437: the first
// PC's), as UTF-8; nothing when they are not valid text in it.
std::optional<std::string> fromCodePage(std::string_view bytes, unsigned codePage);

// tasks_*: a few threads for work whose parts don't touch each other.

// Runs task(0) … task(n - 1), each once, on up to `threads` threads (the
// caller's among them), taken in order, and returns once every one has run.
// The in-memory side runs them one after another on the caller's thread, so
// that a test's failures come in a repeatable order.
void forEachTask(std::size_t n, unsigned threads, const std::function<void(std::size_t)>& task);

// system_*: process-wide services and the default places.

// Asks the memory allocator to hand large blocks back to the system as soon
// as they are freed. Called once at start, before any other thread runs.
void returnLargeBlocks();

// The value of an environment variable; empty when unset.
std::string getEnv(const std::string& name);

// n bytes from the system's cryptographically secure source.
Error secureRandom(unsigned char* out, std::size_t n);

// The system clock: seconds since 1970-01-01 UTC.
std::int64_t now();

// Local wall-clock time of a moment.
struct LocalTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
LocalTime localTime(std::int64_t seconds);

// Writes the text and one line feed to standard output; failures are ignored.
void printLine(std::string_view text);

// The folder for temporary files.
std::string tempFolder();

// Where the state folder lives when LOCALAPPDATA is empty.
std::string defaultStateBase();
// Where SMAPI writes its log folder when APPDATA is empty (the folder that
// holds StardewValley).
std::string defaultLogBase();

// Ends the process at once, nothing cleaned up.
[[noreturn]] void exitNow(int status);

}  // namespace platform
