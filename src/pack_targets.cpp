#include "pack_targets.h"

#include <nlohmann/json.hpp>
#include <unordered_set>

#include "json_walk.h"
#include "manifest.h"
#include "paths.h"
#include "platform/platform.h"
#include "zip_reader.h"

namespace {

const char kContentPatcher[] = "pathoschild.contentpatcher";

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

// The parts of a comma-separated field, blanks trimmed, empty ones dropped;
// a comma inside a token ("{{Random: Abigail, Emily}}") is the token's own.
std::vector<std::string> commaParts(std::string_view s) {
  std::vector<std::string> out;
  int depth = 0;
  std::size_t from = 0;
  for (std::size_t i = 0; i <= s.size(); ++i) {
    if (i + 1 < s.size() && s[i] == '{' && s[i + 1] == '{') ++depth, ++i;
    else if (i + 1 < s.size() && s[i] == '}' && s[i + 1] == '}' && depth > 0) --depth, ++i;
    else if (i == s.size() || (s[i] == ',' && depth == 0)) {
      const std::string_view part = trimmed(s.substr(from, i - from));
      if (!part.empty()) out.emplace_back(part);
      from = i + 1;
    }
  }
  return out;
}

// Content Patcher's own spelling of an action, whatever case it was written in.
std::string actionName(const std::string& written) {
  static const char* const kActions[] = {"Load", "EditData", "EditImage", "EditMap", "Include"};
  for (const char* a : kActions) {
    if (equalFold(written, a)) return a;
  }
  return written;
}

// One entry of Changes, the fields that matter here.
struct Change {
  std::string action, target, fromFile;
  bool when = false;      // a When with anything in it, or an Enabled other than true
  bool priority = false;  // a Priority of any value
  bool off = false;       // Enabled: false
};

Change readChange(JsonWalk& w) {
  Change c;
  w.members([&](const std::string& name) {
    if (equalFold(name, "Action")) {
      c.action = actionName(w.string().value_or(""));
    } else if (equalFold(name, "Target")) {
      c.target = w.string().value_or("");
    } else if (equalFold(name, "FromFile")) {
      c.fromFile = w.string().value_or("");
    } else if (equalFold(name, "When")) {
      c.when = c.when || !w.empty();
    } else if (equalFold(name, "Priority")) {
      c.priority = true;
      w.skip();
    } else if (equalFold(name, "Enabled")) {
      // A token there (older packs) is a condition too.
      const std::optional<bool> on = w.boolean();
      c.off = on == false;
      c.when = c.when || !on;
    } else {
      w.skip();
    }
  });
  return c;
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

  // The file's text, or nothing: a link on the way, or a file past the
  // budget.
  std::optional<std::string> load(const std::vector<std::string>& parts) {
    std::string path = folder;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
      path = native::join({path, parts[i]});
      const platform::Status st = platform::ownStatus(path);
      if (st.err || !(st.kind & platform::kFolder) || (st.kind & (platform::kLink | platform::kIrregular))) return std::nullopt;
    }
    path = native::join({path, parts.back()});
    platform::Contents c = platform::readFile(path, budget, platform::Links::Refuse);
    budget -= std::min<std::uint64_t>(budget, c.bytes.size());
    if (c.err) return std::nullopt;
    return packText(std::move(c.bytes));
  }

  void add(const Change& c, bool inheritedWhen) {
    const std::string head = c.action + (inheritedWhen || c.when ? "/When" : "") + (c.priority ? "/Priority" : "") + " ";
    for (const std::string& target : commaParts(c.target)) {
      if (full()) return;
      std::string entry = head + target;
      if (seen.insert(entry).second) targets.push_back(std::move(entry));
    }
  }

  void apply(const Change& c, int level, bool inheritedWhen) {
    if (c.off || c.action.empty()) return;
    if (c.action != "Include") return add(c, inheritedWhen);
    if (level >= kIncludeLevels) return;
    for (const std::string& name : commaParts(c.fromFile)) {
      if (auto parts = insideParts(name)) file(*parts, level + 1, inheritedWhen || c.when);
    }
  }

  // The entries of a file's Changes, an Include's files at most levels
  // deeper, their entries conditional when the Include was. A file that is
  // no JSON object adds nothing.
  bool file(const std::vector<std::string>& parts, int level, bool inheritedWhen) {
    if (full()) return true;
    const std::optional<std::string> text = load(parts);
    if (!text) return false;
    const std::size_t before = targets.size();
    JsonWalk w(*text);
    const bool whole = w.members([&](const std::string& name) {
      if (!equalFold(name, "Changes")) return w.skip();
      w.elements([&] {
        if (w.next() != '{') return w.skip();
        apply(readChange(w), level, inheritedWhen);
      });
    }) && w.finished();
    if (whole) return true;
    for (std::size_t k = before; k < targets.size(); ++k) seen.erase(targets[k]);
    targets.resize(before);
    return false;
  }
};

}  // namespace

std::string packText(std::string bytes) {
  std::size_t marks = 0;
  while (bytes.compare(marks, 3, "\xEF\xBB\xBF") == 0) marks += 3;
  bytes.erase(0, marks);
  if (!zip::validUtf8(bytes)) {
    if (std::optional<std::string> gbk = platform::fromCodePage(bytes, 936)) return std::move(*gbk);
  }
  return bytes;
}

bool forContentPatcher(std::string_view manifest) {
  // Most manifests are no such pack, and say so without a parse.
  if (lowerAscii(manifest).find(kContentPatcher) == std::string::npos) return false;
  const nlohmann::json v = nlohmann::json::parse(lenientJson(packText(std::string(manifest))), nullptr, false);
  if (!v.is_object()) return false;
  const nlohmann::json* pack = member(v, "ContentPackFor");
  if (!pack || !pack->is_object()) return false;
  return equalFold(std::string(trimmed(textOf(member(*pack, "UniqueID")))), kContentPatcher);
}

nlohmann::json targetsByAction(const std::vector<std::string>& targets) {
  nlohmann::json out = nlohmann::json::object();
  for (const std::string& t : targets) {
    const std::size_t cut = t.find(' ');
    out[t.substr(0, cut)].push_back(t.substr(cut + 1));
  }
  return out;
}

std::optional<std::vector<std::string>> packTargets(const std::string& folder) {
  Reading r{folder};
  if (!r.file({"content.json"}, 0, false)) return std::nullopt;
  return std::move(r.targets);
}
