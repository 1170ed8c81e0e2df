#include "walk.h"

#include <algorithm>

#include "paths.h"

namespace {

// A name the system could not have listed: joined to its folder it would
// name that folder or one above it, and the walk would go round for ever.
bool strayName(const std::string& name) {
  return name.empty() || name == "." || name == ".." ||
         std::any_of(name.begin(), name.end(), [](char c) { return c == '\0' || native::separates(c); });
}

// Walks below a folder whose own visit answered Continue; false once a
// visit asked to stop.
bool walkFolder(const std::string& path, const std::string& name, unsigned kind,
                const Visitor& visit, const Lister& list) {
  platform::Listing listing = platform::listFolder(path);
  if (listing.err) {
    Visit again = visit(path, name, kind, &listing.err);
    if (again == Visit::Stop) return false;
    if (again == Visit::Skip) return true;
  }
  std::erase_if(listing.entries, [](const platform::Entry& e) { return strayName(e.name); });
  if (list) list(path, listing.entries);
  for (const platform::Entry& e : listing.entries) {
    const std::string child = native::join({path, e.name});
    Visit v = visit(child, e.name, e.kind, e.err ? &e.err : nullptr);
    if (v == Visit::Stop) return false;
    if (v == Visit::Skip || e.err || !(e.kind & platform::kFolder)) continue;
    if (!walkFolder(child, e.name, e.kind, visit, list)) return false;
  }
  return true;
}

}  // namespace

void walk(const std::string& start, const Visitor& visit, const Lister& list) {
  const std::string name = native::base(start);
  platform::Status st = platform::ownStatus(start);
  if (st.err) {
    visit(start, name, 0, &st.err);
    return;
  }
  if (visit(start, name, st.kind, nullptr) != Visit::Continue) return;
  if (st.kind & platform::kFolder) walkFolder(start, name, st.kind, visit, list);
}
