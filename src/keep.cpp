#include "keep.h"

#include <mutex>
#include <set>

#include "change.h"
#include "encode.h"
#include "members.h"
#include "mods_path.h"
#include "paths.h"
#include "set_settings.h"
#include "settings_store.h"
#include "zip_reader.h"

namespace {

const char kBadBody[] = "设置记录无法读取，没有做任何更改";

// The copies the page gives for an imported set: each with its UniqueID and
// its text; the file's name, when given, SMAPI's own in some letter case.
bool decodeCopies(const nlohmann::json& v, std::vector<Copy>& out) {
  if (!v.is_array()) return false;
  std::set<std::string> ids;
  for (const auto& e : v) {
    if (!e.is_object()) return false;
    Copy c;
    c.file = "config.json";
    for (const auto& [k, x] : e.items()) {
      std::string* into = equalFold(k, "UniqueID") ? &c.id : equalFold(k, "Name") ? &c.name
                          : equalFold(k, "folder")  ? &c.folder
                          : equalFold(k, "file")    ? &c.file
                          : equalFold(k, "text")    ? &c.bytes
                                                    : nullptr;
      if (into && !x.is_null() && !decodeText(x, *into)) return false;
    }
    if (c.id.empty() || !configName(c.file) || !ids.insert(lowerAscii(c.id)).second) return false;
    out.push_back(std::move(c));
  }
  return true;
}

// What earlier changes left in the settings folder, but what the last one
// may still need for its undo.
void tidy(const std::string& settings, const std::string& journal) {
  Journal j = readJournal(journal);
  std::vector<std::string> keep;
  if (j.status == Journal::Status::Trusted) {
    for (const Move& m : j.change.moves) keep.insert(keep.end(), {m.from, m.to});
    keep.insert(keep.end(), j.change.stage.begin(), j.change.stage.end());
  }
  tidyStores(settings, keep);
}

}  // namespace

nlohmann::json handleKeep(const Request& req) {
  std::string path, key;
  bool fromMods = false, given = false;
  SetSide side;
  std::vector<Copy> copies;
  bool ok = decodeMembers(req.bytes, [&](const std::string& k, const nlohmann::json& v) {
    if (equalFold(k, "path")) return decodeText(v, path);
    if (equalFold(k, "set")) return decodeText(v, key);
    if (equalFold(k, "mods")) return fromMods = decodeSetSide(nlohmann::json{{"mods", v}}, side);
    if (equalFold(k, "copies")) return given = decodeCopies(v, copies);
    return true;
  });
  if (!ok || fromMods == given) return errorAnswer(kBadBody);
  if (key.empty()) key = newStoreKey();
  if (!storeKey(key)) return errorAnswer(kBadStoreKey);
  if (fromMods && !scannedMods(req.ctx, path)) return errorAnswer(kPathChanged);
  std::lock_guard lock(req.ctx.switchLock);
  const std::string settings = settingsFolder(req.ctx);
  tidy(settings, journalPath(req.ctx));
  if (fromMods) {
    for (const SetMod& m : side.mods) {
      ModConfig c;
      if (Refusal no = configOf(path, m, c)) return errorAnswer(no.text());
      if (c.found) copies.push_back({m.id, m.name, slashed(m.dir), c.file, std::move(c.bytes)});
    }
  }
  if (Refusal no = replaceStore(settings, key, copies)) return errorAnswer(no.text());
  return nlohmann::json{{"ok", true}, {"set", key}, {"kept", copies.size()}};
}

nlohmann::json handleCopies(const Request& req) {
  const std::string key = textMember(membersOf(req.bytes), "set");
  if (!storeKey(key)) return errorAnswer(kBadStoreKey);
  std::lock_guard lock(req.ctx.switchLock);
  const std::string settings = settingsFolder(req.ctx);
  settleStore(settings, key);
  std::vector<Copy> copies;
  if (Refusal no = readStore(storePath(settings, key), copies)) return errorAnswer(no.text());
  nlohmann::json list = nlohmann::json::array();
  std::size_t left = 0;
  for (const Copy& c : copies) {
    // A set file is JSON text: a copy that is not UTF-8 can't go in unchanged.
    if (!zip::validUtf8(c.bytes)) {
      ++left;
      continue;
    }
    list.push_back({{"UniqueID", c.id}, {"Name", c.name}, {"folder", c.folder}, {"file", c.file}, {"text", c.bytes}});
  }
  return nlohmann::json{{"copies", list}, {"left", left}};
}
