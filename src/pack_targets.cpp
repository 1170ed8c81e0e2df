#include "pack_targets.h"

#include <nlohmann/json.hpp>
#include <unordered_set>

#include "manifest.h"
#include "paths.h"
#include "platform/platform.h"
#include "zip_reader.h"

namespace {

const char kContentPatcher[] = "pathoschild.contentpatcher";

nlohmann::json lenientValue(std::string_view text) {
  return nlohmann::json::parse(lenientJson(text), nullptr, false);
}

// A member by name, any case, as Content Patcher reads its fields.
const nlohmann::json* member(const nlohmann::json& object, std::string_view name) {
  for (auto it = object.begin(); it != object.end(); ++it) {
    if (equalFold(it.key(), name)) return &it.value();
  }
  return nullptr;
}

std::string textOf(const nlohmann::json* v) { return v && v->is_string() ? v->get<std::string>() : ""; }

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
  return s;
}

// The parts of a comma-separated field, blanks trimmed, empty ones dropped.
std::vector<std::string> commaParts(std::string_view s) {
  std::vector<std::string> out;
  while (true) {
    const std::size_t cut = s.find(',');
    const std::string_view part = trimmed(s.substr(0, cut));
    if (!part.empty()) out.emplace_back(part);
    if (cut == std::string_view::npos) return out;
    s.remove_prefix(cut + 1);
  }
}

// Content Patcher's own spelling of an action, whatever case it was written in.
std::string actionName(const std::string& written) {
  static const char* const kActions[] = {"Load", "EditData", "EditImage", "EditMap", "Include"};
  for (const char* a : kActions) {
    if (equalFold(written, a)) return a;
  }
  return written;
}

// A condition keeps an entry from always applying: a When with anything in
// it, or an Enabled other than true (a token, in older packs).
bool conditional(const nlohmann::json& change) {
  const nlohmann::json* when = member(change, "When");
  if (when && !when->is_null() && !(when->is_object() && when->empty())) return true;
  const nlohmann::json* enabled = member(change, "Enabled");
  return enabled && !(enabled->is_boolean() && enabled->get<bool>());
}

bool switchedOff(const nlohmann::json& change) {
  const nlohmann::json* enabled = member(change, "Enabled");
  return enabled && enabled->is_boolean() && !enabled->get<bool>();
}

// The parts of a file name an Include gives, relative to the pack's folder,
// or nothing when it would lead outside (an absolute name, a "..", a drive)
// or depends on a token.
std::optional<std::vector<std::string>> insideParts(const std::string& given) {
  if (given.find("{{") != std::string::npos || given.find(':') != std::string::npos) return std::nullopt;
  std::vector<std::string> parts;
  std::string part;
  auto flush = [&] {
    if (part == "..") return false;
    if (!part.empty() && part != ".") parts.push_back(part);
    part.clear();
    return true;
  };
  if (!given.empty() && (given[0] == '/' || given[0] == '\\')) return std::nullopt;
  for (char c : given) {
    if (c == '/' || c == '\\') {
      if (!flush()) return std::nullopt;
    } else {
      part += c;
    }
  }
  if (!flush() || parts.empty()) return std::nullopt;
  return parts;
}

struct Reading {
  std::string folder;
  std::uint64_t budget = kTargetBytes;
  std::vector<std::string> targets;
  std::unordered_set<std::string> seen;

  bool full() const { return targets.size() >= kMostTargets; }

  // The file's value, or null: a link on the way, a file past the budget or
  // no JSON.
  nlohmann::json read(const std::vector<std::string>& parts) {
    std::string path = folder;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
      path = native::join({path, parts[i]});
      const platform::Status st = platform::ownStatus(path);
      if (st.err || !(st.kind & platform::kFolder) || (st.kind & (platform::kLink | platform::kIrregular))) return nullptr;
    }
    path = native::join({path, parts.back()});
    platform::Contents c = platform::readFile(path, budget, platform::Links::Refuse);
    budget -= std::min<std::uint64_t>(budget, c.bytes.size());
    if (c.err) return nullptr;
    return lenientValue(packText(std::move(c.bytes)));
  }

  void add(const std::string& action, const std::string& target, bool when, bool priority) {
    std::string entry = action + (when ? "/When" : "") + (priority ? "/Priority" : "") + " " + target;
    if (full() || !seen.insert(entry).second) return;
    targets.push_back(std::move(entry));
  }

  // The entries of a file's Changes; an Include's files at most levels
  // deeper, their entries conditional when the Include was.
  void changes(const nlohmann::json& file, int level, bool inheritedWhen) {
    const nlohmann::json* list = file.is_object() ? member(file, "Changes") : nullptr;
    if (!list || !list->is_array()) return;
    for (const nlohmann::json& change : *list) {
      if (full()) return;
      if (!change.is_object() || switchedOff(change)) continue;
      const std::string action = actionName(textOf(member(change, "Action")));
      const bool when = inheritedWhen || conditional(change);
      if (action == "Include") {
        if (level >= kIncludeLevels) continue;
        for (const std::string& name : commaParts(textOf(member(change, "FromFile")))) {
          if (auto parts = insideParts(name)) changes(read(*parts), level + 1, when);
        }
        continue;
      }
      if (action.empty()) continue;
      const bool priority = member(change, "Priority") != nullptr;
      for (const std::string& target : commaParts(textOf(member(change, "Target")))) add(action, target, when, priority);
    }
  }
};

}  // namespace

std::string packText(std::string bytes) {
  std::string_view s = bytes;
  while (s.starts_with("\xEF\xBB\xBF")) s.remove_prefix(3);
  if (!zip::validUtf8(s)) {
    if (std::optional<std::string> gbk = platform::fromCodePage(s, 936)) return std::move(*gbk);
  }
  return std::string(s);
}

bool forContentPatcher(std::string_view manifest) {
  // Most manifests are no such pack, and say so without a parse.
  if (lowerAscii(manifest).find(kContentPatcher) == std::string::npos) return false;
  const nlohmann::json v = lenientValue(packText(std::string(manifest)));
  if (!v.is_object()) return false;
  const nlohmann::json* pack = member(v, "ContentPackFor");
  if (!pack || !pack->is_object()) return false;
  return equalFold(std::string(trimmed(textOf(member(*pack, "UniqueID")))), kContentPatcher);
}

std::optional<std::vector<std::string>> packTargets(const std::string& folder) {
  Reading r{folder};
  const nlohmann::json content = r.read({"content.json"});
  if (!content.is_object()) return std::nullopt;
  r.changes(content, 0, false);
  return std::move(r.targets);
}
