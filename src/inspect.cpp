#include "inspect.h"

#include "encode.h"
#include "multipart.h"
#include "paths.h"

nlohmann::json inspect(const zip::ReadAt& archive, std::uint64_t size) {
  nlohmann::json answer = nlohmann::json::object();
  std::optional<zip::Directory> dir = zip::openArchive(archive, size);
  if (!dir) return answer;
  zip::forEachEntry(archive, *dir, [&](const zip::Entry& e) {
    // The count is tested before an entry is opened, so nothing past the
    // hundredth name is read; a duplicate name then is passed over too.
    if (!equalFold(winpath::base(e.name), "manifest.json") || answer.size() >= kManifestLimit) return true;
    if (std::optional<std::string> text = zip::readEntry(archive, size, e, kEntryReadLimit))
      answer[e.name] = std::move(*text);
    return true;
  });
  return answer;
}

std::string handleZip(const Request& req) {
  std::optional<multipart::FilePart> part = multipart::readFilePart(req.contentType, *req.upload, "file");
  if (!part) return encode(nlohmann::json::object());
  // The part, and with it any temporary file, goes when this returns.
  return encode(inspect([&](std::uint64_t at, void* out, std::size_t n) { return part->readAt(at, out, n); },
                        part->size));
}
