#include "inspect.h"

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
  std::uint64_t seen = 0;
  zip::forEachEntry(archive, *dir, [&](const zip::Entry& e) {
    // Asking whether to stop costs a system call; a directory record costs far less.
    if (++seen % 4096 == 0 && budget.stopped()) return false;
    // The count is tested before an entry is opened, so nothing past the
    // hundredth name is read; a duplicate name then is passed over too.
    if (!e.nameRead || !equalFold(winpath::base(e.name), "manifest.json") || answer.size() >= kManifestLimit) return true;
    if (std::optional<std::string> text = zip::readEntry(archive, size, e, kEntryReadLimit, budget))
      answer[e.name] = std::move(*text);
    return !budget.spent() && !budget.stopped();
  });
  return answer;
}

nlohmann::json handleZip(const Request& req) {
  std::optional<multipart::FilePart> part = multipart::readFilePart(req.contentType, *req.upload, "file");
  if (!part) return nlohmann::json::object();
  zip::Budget budget;
  // Nobody waits for the answer of a client that has gone.
  budget.stop = [&req] { return req.upload->clientGone(); };
  // The part, and with it any temporary file, goes when this returns.
  return inspect([&](std::uint64_t at, void* out, std::size_t n) { return part->readAt(at, out, n); }, part->size,
                 std::move(budget));
}
