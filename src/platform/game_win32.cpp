// Where the game lives on Windows, what its launcher is called, and which
// programs are running.
#include "platform.h"
#include "win32.h"

namespace platform {

ProcessList processList() {
  ProcessList p;
  RunResult r = run(win32::systemProgram("tasklist.exe"), {"/FO", "CSV", "/NH"});
  p.err = r.err;
  p.text = std::move(r.out);
  return p;
}

const std::vector<std::string>& gameNames() {
  static const std::vector<std::string> names{"stardewmoddingapi.exe", "stardew valley.exe", "stardewvalley.exe"};
  return names;
}

std::vector<std::string> modsCandidates() {
  static const char* const roots[] = {"Program Files (x86)\\Steam", "SteamLibrary", "Steam", "Program Files\\Steam",
                                      "Games\\Steam"};
  std::vector<std::string> out;
  for (char letter = 'C'; letter <= 'Z'; ++letter)
    for (const char* root : roots)
      out.push_back(std::string(1, letter) + ":\\" + root + "\\steamapps\\common\\Stardew Valley\\Mods");
  return out;
}

const std::vector<std::string>& launcherNames() {
  static const std::vector<std::string> names{"StardewModdingAPI.exe"};
  return names;
}

const std::string& playLauncher() {
  static const std::string name = "StardewModdingAPI.exe";
  return name;
}

}  // namespace platform
