#include "inspect.h"

#include <algorithm>

#include "encode.h"
#include "multipart.h"
#include "paths.h"

nlohmann::json inspect(const zip::ReadAt& archive, std::uint64_t size, zip::Budget budget) {
  nlohmann::json answer = nlohmann::json::object();
  std::optional<zip::Directory> dir = zip::openArchive(archive, size);
  if (!dir) {
    if (std::string other = zip::otherArchive(archive, size); !other.empty()) answer["error"] = other;
    return answer;
  }
  // The manifests are counted before one is read: an archive past the
  // bound is refused as the install refuses it, not listed in part.
  std::vector<zip::Entry> manifests;
  std::uint64_t seen = 0;
  bool many = false;
  zip::forEachEntry(archive, *dir, [&](const zip::Entry& e) {
    // Asking whether to stop costs a system call; a directory record costs far less.
    if (++seen % 4096 == 0 && budget.stopped()) return false;
    if (!e.nameRead || !equalFold(winpath::base(e.name), "manifest.json")) return true;
    many = manifests.size() == kMaxManifests;
    if (!many) manifests.push_back(e);
    return !many;
  });
  if (many) return errorAnswer(kTooManyMods);
  for (const zip::Entry& e : manifests) {
    if (budget.stopped()) break;
    if (!budget.covers(std::min<std::uint64_t>(e.size, kManifestReadLimit))) return errorAnswer(kManifestsTooLarge);
    if (std::optional<std::string> text = zip::readEntry(archive, size, e, kManifestReadLimit, budget))
      answer[e.name] = std::move(*text);
  }
  return answer;
}

nlohmann::json handleZip(const Request& req) {
  std::optional<multipart::FilePart> part = multipart::readFilePart(req.contentType, *req.upload, "file");
  if (!part) return nlohmann::json::object();
  // Nobody waits for the answer of a client that has gone.
  zip::Budget budget = manifestBudget([&req] { return req.upload->clientGone(); });
  // The part, and with it any temporary file, goes when this returns.
  return inspect([&](std::uint64_t at, void* out, std::size_t n) { return part->readAt(at, out, n); }, part->size,
                 std::move(budget));
}
