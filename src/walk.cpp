#include "walk.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "paths.h"

namespace {

// A name the system could not have listed: joined to its folder it would
// name that folder or one above it, and the walk would go round for ever.
bool strayName(const std::string& name) {
  return name.empty() || name == "." || name == ".." ||
         std::any_of(name.begin(), name.end(), [](char c) { return c == '\0' || native::separates(c); });
}

using FolderId = std::array<std::uint64_t, 2>;

// Asking whether to stop costs a system call; a listing costs more, but not
// that much more.
constexpr unsigned kListingsPerStopCheck = 32;

struct Walker {
  const Visitor& visit;
  const Lister& list;
  const WalkBounds& bounds;
  std::vector<FolderId> inside;  // the folders the walk is in
  // Shared by the parts of a walk in parts, so that stops are asked for
  // however the listings fall among them.
  std::atomic<unsigned>& listings;

  bool stopped() { return bounds.stop && ++listings % kListingsPerStopCheck == 0 && bounds.stop(); }

  enum class Opened { Walk, Done, Stop };
  // Lists a folder whose own visit answered Continue: Walk when its entries
  // are to be walked, Done when the walk goes on without them, Stop when a
  // visit asked to stop.
  Opened open(const std::string& path, const std::string& name, unsigned kind, platform::Listing& listing,
              FolderId& id) {
    if (stopped()) return Opened::Stop;
    if (inside.size() >= bounds.depth) {
      listing.err.message = "the folder is nested too deeply";
    } else {
      listing = platform::listFolder(path);
    }
    id = {listing.id[0], listing.id[1]};
    // A folder that is one the walk is already in (a mount of a folder inside
    // itself) would be walked for ever.
    if (id != FolderId{0, 0} && std::find(inside.begin(), inside.end(), id) != inside.end()) {
      listing.entries.clear();
      if (!listing.err) listing.err.message = "the folder lies inside itself";
    }
    if (listing.err) {
      Visit again = visit(path, name, kind, &listing.err);
      if (again == Visit::Stop) return Opened::Stop;
      if (again == Visit::Skip) return Opened::Done;
    }
    std::erase_if(listing.entries, [](const platform::Entry& e) { return strayName(e.name); });
    if (list) list(path, listing.entries);
    return Opened::Walk;
  }

  // Visits one entry of a listed folder, and walks below it; false once a
  // visit asked to stop.
  bool entry(const std::string& path, const platform::Entry& e) {
    const std::string child = native::join({path, e.name});
    Visit v = visit(child, e.name, e.kind, e.err ? &e.err : nullptr);
    if (v == Visit::Stop) return false;
    if (v == Visit::Skip || e.err || !(e.kind & platform::kFolder)) return true;
    return folder(child, e.name, e.kind);
  }

  // Walks below a folder whose own visit answered Continue; false once a
  // visit asked to stop.
  bool folder(const std::string& path, const std::string& name, unsigned kind) {
    platform::Listing listing;
    FolderId id;
    const Opened o = open(path, name, kind, listing, id);
    if (o != Opened::Walk) return o == Opened::Done;
    inside.push_back(id);
    for (const platform::Entry& e : listing.entries) {
      if (!entry(path, e)) return false;
    }
    inside.pop_back();
    return true;
  }
};

// The start's status and its own visit: whether the walk goes below it.
bool startWalk(const std::string& start, const Visitor& visit, platform::Status& st) {
  st = platform::ownStatus(start);
  if (st.err) {
    visit(start, native::base(start), 0, &st.err);
    return false;
  }
  return visit(start, native::base(start), st.kind, nullptr) == Visit::Continue && (st.kind & platform::kFolder);
}

}  // namespace

void walk(const std::string& start, const Visitor& visit, const Lister& list, const WalkBounds& bounds) {
  platform::Status st;
  if (!startWalk(start, visit, st)) return;
  std::atomic<unsigned> listings{0};
  Walker w{visit, list, bounds, {}, listings};
  w.folder(start, native::base(start), st.kind);
}

void walkInParts(const std::string& start, const Visitor& visit, const Lister& list, const WalkBounds& bounds,
                 const std::function<Visitor(std::size_t)>& part, unsigned threads, std::size_t perThread) {
  platform::Status st;
  if (!startWalk(start, visit, st)) return;
  std::atomic<unsigned> listings{0};
  Walker top{visit, list, bounds, {}, listings};
  platform::Listing listing;
  FolderId id;
  if (top.open(start, native::base(start), st.kind, listing, id) != Walker::Opened::Walk) return;
  std::vector<Visitor> visitors;
  for (std::size_t i = 0; i < listing.entries.size(); ++i) visitors.push_back(part(i));
  // One part's stop stops them all; the caller's stop is asked under a lock,
  // since it may look at the connection.
  std::atomic<bool> stopped{false};
  std::mutex asking;
  WalkBounds shared{bounds.depth, nullptr};
  if (bounds.stop) shared.stop = [&] {
    std::lock_guard<std::mutex> one(asking);
    return stopped || (stopped = bounds.stop());
  };
  const std::size_t n = listing.entries.size();
  threads = static_cast<unsigned>(std::clamp<std::size_t>(n / std::max<std::size_t>(perThread, 1), 1, threads));
  platform::forEachTask(n, threads, [&](std::size_t i) {
    if (stopped) return;
    Walker w{visitors[i], list, shared, {id}, listings};
    if (!w.entry(start, listing.entries[i])) stopped = true;
  });
}
