#include "install.h"

#include "change.h"
#include "download_name.h"
#include "encode.h"
#include "install_run.h"
#include "multipart.h"
#include "unpack.h"

namespace {

const char kNoUpload[] = "没有收到可读取的压缩包";

}  // namespace

nlohmann::json handleInstall(const Request& req) {
  std::optional<multipart::FilePart> part = multipart::readFilePart(req.contentType, *req.upload, "file");
  if (!part) return errorAnswer(kNoUpload);
  auto field = part->fields.find("path");
  auto check = part->fields.find("check");
  const bool dry = check != part->fields.end() && check->second == "1";
  ChangeRun run(req.ctx, field == part->fields.end() ? "" : field->second, ChangeKind::Install);
  if (run.refusal()) return errorAnswer(run.refusal().text());
  zip::ReadAt src = [&](std::uint64_t at, void* out, std::size_t n) { return part->readAt(at, out, n); };
  ArchivePlan plan = planArchive(src, part->size, nativeNameRules());
  if (plan.refusal) return errorAnswer(plan.refusal.text());
  // Shared by all roots of the archive; a page that went away ends the work
  // before anything was renamed.
  zip::Budget budget = unpackBudget([&req] { return req.upload->clientGone(); });
  PlanInput in{{}, plan.looseParts, downloadStem(part->filename)};
  std::vector<Source> sources;
  for (const ArchiveRoot& root : plan.roots) {
    in.roots.push_back({root.prefix, root.info, rootFiles(root)});
    sources.push_back({[&src, &part, &root, &budget](const std::string& folder, const Respell& over) {
                         return unpackRoot(src, part->size, root, folder, budget, over);
                       },
                       [&src, &part, &root, &budget] { return checkRoot(src, part->size, root, budget); }});
  }
  LooseWriter loose = [&](std::size_t i, const Parts& rest, const std::string& folder) {
    return unpackOver(src, part->size, plan.loose[i], below(folder, rest), budget);
  };
  LooseCheck looseCheck = [&](std::size_t i) { return checkEntry(src, part->size, plan.loose[i], budget); };
  InstallReport report;
  if (Refusal no = installPlan(run, in, sources, loose, dry, report, looseCheck)) return errorAnswer(no.text());
  nlohmann::json answer = {{"ok", true}, {"changes", std::move(report.changes)}, {"left", std::move(report.left)},
                           {"ignored", std::move(report.ignored)}, {"loose", report.loose}};
  if (dry) answer["dry"] = true;
  return answer;
}
