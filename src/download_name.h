// The folder name a mod gets from the archive's file name, when its manifest
// stands at the archive's top: the name as the player sees it, without the
// numbers the mod site adds to its downloads.
#pragma once

#include <string>

// The file's base name without ".zip", ".rar" or ".7z" and without a trailing run of two or
// more "-<digits>" parts ("Cozy Fences-5555-2-1-0-1699999999.zip" gives
// "Cozy Fences"); blanks the cut leaves at the end go too.
std::string downloadStem(const std::string& filename);
