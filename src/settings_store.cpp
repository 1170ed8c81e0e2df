#include "settings_store.h"

#include <nlohmann/json.hpp>

#include "journal.h"
#include "own_names.h"
#include "paths.h"
#include "tree.h"

namespace {

const char kIndex[] = "copies.json";
const char kNewPrefix[] = ".burrow-new-";
const char kAsidePrefix[] = ".burrow-was-";
const char kUnreadable[] = "组合保存的设置无法读取";

bool ownName(const std::string& name) { return name.rfind(".burrow-", 0) == 0; }

}  // namespace

const char kBadStoreKey[] = "组合的设置记录无法识别";

std::string settingsFolder(const Context& ctx) { return native::join({native::parent(ctx.statePath), "settings"}); }

bool storeKey(const std::string& key) {
  if (key.size() != 16) return false;
  for (char c : key)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

std::string newStoreKey() { return randomKey(); }

std::string storePath(const std::string& settings, const std::string& key) { return native::join({settings, key}); }

bool configName(const std::string& name) { return lowerAscii(name) == "config.json"; }

ModConfig readConfig(const std::string& modFolder) {
  ModConfig out;
  platform::Listing l = platform::listFolder(modFolder);
  if (l.err) {
    out.err = l.err;
    return out;
  }
  for (const platform::Entry& e : l.entries) {
    if (!configName(e.name)) continue;
    // A folder of that name is no settings file; a link is not followed.
    if (e.kind & platform::kFolder) continue;
    platform::Contents c =
        platform::readFile(native::join({modFolder, e.name}), platform::kReadLimit, platform::Links::Refuse);
    out.found = true;
    out.file = e.name;
    out.bytes = std::move(c.bytes);
    out.err = c.err;
    return out;
  }
  return out;
}

Refusal readStore(const std::string& store, std::vector<Copy>& out) {
  out.clear();
  platform::Contents index = platform::readFile(native::join({store, kIndex}));
  if (index.err) return index.err.notExist ? Refusal() : kUnreadable;
  nlohmann::json j = nlohmann::json::parse(index.bytes, nullptr, false);
  auto list = j.is_object() ? j.find("copies") : j.end();
  if (!j.is_object() || j.value("version", 0) != kStoreVersion || list == j.end() || !list->is_array())
    return kUnreadable;
  for (const auto& e : *list) {
    auto text = [&](const char* k) { return e.is_object() && e.contains(k) && e[k].is_string() ? e[k].get<std::string>() : ""; };
    const std::string n = text("copy");
    Copy c{text("UniqueID"), text("Name"), text("folder"), text("file"), ""};
    if (c.id.empty() || !configName(c.file) || n.empty() || n.find_first_not_of("0123456789") != std::string::npos) {
      out.clear();
      return kUnreadable;
    }
    platform::Contents bytes = platform::readFile(native::join({store, n}));
    if (bytes.err) {
      out.clear();
      return kUnreadable;
    }
    c.bytes = std::move(bytes.bytes);
    out.push_back(std::move(c));
  }
  return {};
}

platform::Error writeStore(const std::string& folder, const std::vector<Copy>& copies) {
  if (platform::Error e = platform::makeFolders(folder)) return e;
  nlohmann::json list = nlohmann::json::array();
  for (std::size_t i = 0; i < copies.size(); ++i) {
    const Copy& c = copies[i];
    const std::string n = std::to_string(i + 1);
    if (platform::Error e = platform::writeFile(native::join({folder, n}), c.bytes, true)) return e;
    list.push_back({{"UniqueID", c.id}, {"Name", c.name}, {"folder", c.folder}, {"file", c.file}, {"copy", n}});
  }
  std::string text;
  try {
    text = nlohmann::json{{"version", kStoreVersion}, {"copies", list}}.dump(1);
  } catch (const nlohmann::json::exception&) {
    return {EILSEQ, false, "not UTF-8"};
  }
  return platform::writeFile(native::join({folder, kIndex}), text, true);
}

void settleStore(const std::string& settings, const std::string& key) {
  const std::string store = storePath(settings, key), aside = native::join({settings, kAsidePrefix + key});
  if (!exists(store) && exists(aside)) platform::moveFolder(aside, store);
}

Refusal replaceStore(const std::string& settings, const std::string& key, const std::vector<Copy>& copies) {
  settleStore(settings, key);
  const std::string store = storePath(settings, key), aside = native::join({settings, kAsidePrefix + key});
  const std::string fresh = native::join({settings, kNewPrefix + newStoreKey()});
  removeTree(aside);
  if (platform::Error e = writeStore(fresh, copies)) {
    removeTree(fresh);
    return "无法保存设置：" + e.message;
  }
  if (exists(store)) {
    if (platform::Error e = platform::moveFolder(store, aside)) {
      removeTree(fresh);
      return "无法保存设置：" + e.message;
    }
  }
  if (platform::Error e = platform::moveFolder(fresh, store)) {
    platform::moveFolder(aside, store);
    removeTree(fresh);
    return "无法保存设置：" + e.message;
  }
  removeTree(aside);
  return {};
}

void tidyStores(const std::string& settings, const std::vector<std::string>& keep) {
  platform::Listing l = platform::listFolder(settings);
  if (l.err) return;
  for (const platform::Entry& e : l.entries) {
    const std::string p = native::join({settings, e.name});
    if (!ownName(e.name)) continue;
    if (e.name.rfind(kAsidePrefix, 0) == 0) {
      // The old store of a replacement that went in: only once the new one stands.
      const std::string key = e.name.substr(sizeof kAsidePrefix - 1);
      settleStore(settings, key);
      if (exists(p) && exists(storePath(settings, key))) removeTree(p);
      continue;
    }
    bool kept = false;
    for (const std::string& k : keep) kept = kept || k == p;
    if (!kept) removeTree(p);
  }
}
