// The game's places and the running programs as the test set them; the
// launcher and program names are the real ones of the chosen system.
#include "platform/memory_world.h"

namespace platform {

namespace {
bool windows() { return memory::rules() == memory::Rules::Windows; }
}  // namespace

std::vector<std::string> modsCandidates() { return memory::hold().w.candidates; }

const std::vector<std::string>& launcherNames() {
  static const std::vector<std::string> posix{"StardewModdingAPI.exe", "StardewModdingAPI"};
  static const std::vector<std::string> win{"StardewModdingAPI.exe"};
  return windows() ? win : posix;
}

const std::string& playLauncher() {
  static const std::string posix = "StardewModdingAPI", win = "StardewModdingAPI.exe";
  return windows() ? win : posix;
}

ProcessList processList() {
  memory::Held h = memory::hold();
  ProcessList p;
  if (auto e = memory::failureOf(h.w, memory::Call::ProcessList, "")) return p.err = *e, p;
  p.text = h.w.running;
  return p;
}

const std::vector<std::string>& gameNames() {
  static const std::vector<std::string> posix{"stardewmoddingapi", "stardew valley", "stardewvalley"};
  static const std::vector<std::string> win{"stardewmoddingapi.exe", "stardew valley.exe", "stardewvalley.exe"};
  return windows() ? win : posix;
}

}  // namespace platform
