// Whole folder trees: removing one and copying one, over the platform's
// listing and whole-file services. Links are never followed.
#pragma once

#include <string>

#include "platform/platform.h"

// Whether anything is at path, a link included; a failure other than "not
// there" counts as something there, so that nothing is put in its place.
bool exists(const std::string& path);

// Deletes the folder and everything below it (links as links); a missing
// path is no failure.
platform::Error removeTree(const std::string& path);

// Copies the files and folders below from into to (made when missing);
// files already at to are replaced. Links are left out.
platform::Error copyTree(const std::string& from, const std::string& to);

// Copies one file, replacing what is at to.
platform::Error copyFile(const std::string& from, const std::string& to);
