#include "restore.h"

#include "backups.h"
#include "carry_plan.h"
#include "change.h"
#include "encode.h"
#include "install_run.h"
#include "manifest.h"
#include "members.h"
#include "mods_path.h"
#include "own_names.h"
#include "paths.h"
#include "tree.h"

namespace {

const char kNoBackup[] = "找不到这个备份，请刷新后再试";

}  // namespace

nlohmann::json handleBackups(const Request& req) {
  Context& ctx = req.ctx;
  Members m = membersOf(req.bytes);
  const std::string path = textMember(m, "path"), id = textMember(m, "id");
  if (!scannedMods(ctx, path)) return errorAnswer(kPathChanged);
  nlohmann::json list = nlohmann::json::array();
  const std::string key = idKey(id);
  for (const Backup& b : backupsIn(path)) {
    if (idKey(b.info.id) != key) continue;
    list.push_back({{"dir", b.dir}, {"version", b.info.version}, {"time", b.time}, {"name", b.info.name}});
  }
  return nlohmann::json{{"backups", std::move(list)}};
}

nlohmann::json handleRestore(const Request& req) {
  Members m = membersOf(req.bytes);
  if (m.shape != BodyShape::Object) return errorAnswer(kPathChanged);
  const std::string path = textMember(m, "path"), dir = textMember(m, "dir");
  ChangeRun run(req.ctx, path, ChangeKind::Restore);
  if (run.refusal()) return errorAnswer(run.refusal().text());
  // Only a backup the listing gives: the text never makes a path by itself.
  for (const Backup& b : backupsIn(path)) {
    if (b.dir != dir) continue;
    Incoming in{b.info.id, b.info.name, b.info.version, switchedOn(native::base(b.rel)),
                [source = b.path](const std::string& stage) {
                  platform::Error e = copyTree(source, stage);
                  return e ? "无法复制备份：" + e.message : std::string();
                },
                filesBelow(b.path)};
    std::vector<Incoming> one;
    one.push_back(std::move(in));
    InstallReport report;
    if (Refusal no = installMods(run, std::move(one), report)) return errorAnswer(no.text());
    return nlohmann::json{{"ok", true}, {"changes", std::move(report.changes)}};
  }
  return errorAnswer(kNoBackup);
}
