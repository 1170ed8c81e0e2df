// Depth-first folder walk: the start first, then each folder's entries in
// byte order of their names, each subtree before the next entry. Links and
// junctions are visited but never entered.
#pragma once

#include <functional>
#include <string>

#include "platform/platform.h"

enum class Visit { Continue, Skip, Stop };

// failure is non-null for a start whose status failed, for an entry whose
// status failed, and for the second visit of a folder that couldn't be
// listed.
using Visitor = std::function<Visit(const std::string& path, const std::string& name,
                                    unsigned kind, const platform::Error* failure)>;

void walk(const std::string& start, const Visitor& visit);
