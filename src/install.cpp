#include "install.h"

#include "change.h"
#include "download_name.h"
#include "encode.h"
#include "install_run.h"
#include "kept_archives.h"
#include "multipart.h"
#include "unpack.h"

namespace {

const char kNoUpload[] = "没有收到可读取的压缩包";
const char kGone[] = "程序已不再保留这个压缩包，请重新选择它";

std::string fieldOf(const multipart::FilePart& part, const char* name) {
  auto it = part.fields.find(name);
  return it == part.fields.end() ? "" : it->second;
}

}  // namespace

nlohmann::json handleInstall(const Request& req) {
  std::optional<multipart::FilePart> part = multipart::readForm(req.contentType, *req.upload, "file");
  if (!part) return errorAnswer(kNoUpload);
  // An upload is kept for the page's later dry runs and its install, which
  // name it by its digest instead of sending it again.
  std::optional<KeptArchive> kept;
  std::string filename = part->filename;
  if (filename.empty()) {
    const std::string digest = fieldOf(*part, "digest");
    if (digest.empty()) return errorAnswer(kNoUpload);
    kept = keptArchive(digest);
    if (!kept) {
      nlohmann::json gone = errorAnswer(kGone);
      gone["gone"] = true;
      return gone;
    }
    filename = fieldOf(*part, "filename");
  } else {
    kept = keepArchive(*part);
  }
  auto answered = [&](nlohmann::json answer) {
    if (kept) answer["digest"] = kept->digest;
    return answer;
  };
  const bool dry = fieldOf(*part, "check") == "1";
  ChangeRun run(req.ctx, fieldOf(*part, "path"), ChangeKind::Install);
  if (run.refusal()) return answered(errorAnswer(run.refusal().text()));
  const std::uint64_t size = kept ? kept->size : part->size;
  zip::ReadAt src = zip::readAhead(
      [&](std::uint64_t at, void* out, std::size_t n) { return kept ? kept->readAt(at, out, n) : part->readAt(at, out, n); },
      size);
  ArchivePlan plan = planArchive(src, size, nativeNameRules());
  if (plan.refusal) return answered(errorAnswer(plan.refusal.text()));
  // Shared by all roots of the archive; a page that went away ends the work
  // before anything was renamed.
  zip::Budget budget = unpackBudget([&req] { return req.upload->clientGone(); });
  PlanInput in{{}, plan.looseParts, downloadStem(filename)};
  std::vector<Source> sources;
  for (const ArchiveRoot& root : plan.roots) {
    in.roots.push_back({root.prefix, root.info, rootFiles(root)});
    sources.push_back({[&src, size, &root, &budget](const std::string& folder, const Respell& over) {
                         return unpackRoot(src, size, root, folder, budget, over);
                       },
                       [&src, size, &root, &budget] { return checkRoot(src, size, root, budget); }});
  }
  LooseWriter loose = [&](std::size_t i, const Parts& rest, const std::string& folder) {
    return unpackOver(src, size, plan.loose[i], below(folder, rest), budget);
  };
  LooseCheck looseCheck = [&](std::size_t i) { return checkEntry(src, size, plan.loose[i], budget); };
  InstallReport report;
  if (Refusal no = installPlan(run, in, sources, loose, dry, report, looseCheck)) return answered(errorAnswer(no.text()));
  nlohmann::json answer = {{"ok", true}, {"changes", std::move(report.changes)}, {"left", std::move(report.left)},
                           {"ignored", std::move(report.ignored)}, {"loose", report.loose}};
  if (dry) answer["dry"] = true;
  return answered(std::move(answer));
}
