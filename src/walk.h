// Depth-first folder walk: the start first, then each folder's entries in
// byte order of their names, each subtree before the next entry. Links and
// junctions are visited but never entered, and no folder is entered again
// while the walk is inside it. Folders nested deeper than the bound are
// visited but not listed.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "paths.h"
#include "platform/platform.h"

enum class Visit { Continue, Skip, Stop };

// failure is non-null for a start whose status failed, for an entry whose
// status failed, and for the second visit of a folder that couldn't be
// listed.
using Visitor = std::function<Visit(const std::string& path, const std::string& name,
                                    unsigned kind, const platform::Error* failure)>;

// Sees each folder's listing before its entries are visited and may drop
// some of them.
using Lister = std::function<void(const std::string& folder, std::vector<platform::Entry>& entries)>;

struct WalkBounds {
  // Folder levels below the start that are listed; a folder at this depth is
  // visited a second time with a failure instead.
  std::size_t depth = kMaxFolderDepth;
  // Asked now and then between listings; true ends the walk (a client that
  // has gone away).
  std::function<bool()> stop;
};

void walk(const std::string& start, const Visitor& visit, const Lister& list = nullptr, const WalkBounds& bounds = {});

// The same walk, the start's entries shared out among up to `threads`
// threads, one for every `perThread` entries at most: the start is visited (by visit) and listed as walk() does it,
// then each entry with everything below it is walked by part(i)'s visitor,
// i the entry's place in the listing (part is called for every entry first,
// on the caller's thread). Each part's visitor sees its entry's subtree in
// walk()'s order; the parts run at once, in no order among them, and one
// part's Stop ends them all. list may be called on any of the threads.
void walkInParts(const std::string& start, const Visitor& visit, const Lister& list, const WalkBounds& bounds,
                 const std::function<Visitor(std::size_t)>& part, unsigned threads, std::size_t perThread);
