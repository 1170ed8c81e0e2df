#include "carry_plan.h"

#include "paths.h"
#include "tree.h"
#include "walk.h"

namespace {

std::vector<std::string> split(const std::string& rel) {
  std::vector<std::string> parts;
  std::size_t at = 0;
  while (true) {
    std::size_t slash = rel.find('/', at);
    parts.push_back(rel.substr(at, slash == std::string::npos ? std::string::npos : slash - at));
    if (slash == std::string::npos) return parts;
    at = slash + 1;
  }
}

// A path below base, rel's parts joined in the system's own form.
std::string below(const std::string& base, const std::string& rel) {
  std::vector<std::string> parts{base};
  for (std::string& p : split(rel)) parts.push_back(std::move(p));
  return native::join(parts);
}

std::string lastPart(const std::string& rel) {
  std::size_t slash = rel.rfind('/');
  return slash == std::string::npos ? rel : rel.substr(slash + 1);
}

bool underData(const std::string& rel) {
  const std::size_t slash = rel.find('/');
  return slash != std::string::npos && equalFold(rel.substr(0, slash), "data");
}

bool isConfig(const std::string& rel) { return equalFold(lastPart(rel), "config.json"); }

}  // namespace

bool isPlayerFile(const std::string& rel) { return underData(rel) || isConfig(rel); }

Shipped::Shipped(const std::vector<std::string>& files) {
  for (const std::string& f : files) {
    files_.emplace(foldCase(f), f);
    std::string spelled;
    for (const std::string& p : split(f)) {
      spelled += (spelled.empty() ? "" : "/") + p;
      names_.emplace(foldCase(spelled), spelled);
    }
  }
}

bool Shipped::has(const std::string& rel) const { return files_.count(foldCase(rel)) != 0; }

std::string Shipped::spell(const std::string& rel) const {
  std::string out, sofar;
  for (const std::string& p : split(rel)) {
    sofar += (sofar.empty() ? "" : "/") + p;
    auto it = names_.find(foldCase(sofar));
    out = it != names_.end() ? it->second : out + (out.empty() ? "" : "/") + p;
  }
  return out;
}

CarryPlan carryPlan(const std::vector<std::string>& old, const Shipped& shipped) {
  CarryPlan plan;
  std::string data;
  std::size_t inData = 0;
  for (const std::string& rel : old) {
    const bool inside = underData(rel), config = isConfig(rel);
    if (inside ? !config && shipped.has(rel) : !config) continue;
    plan.copies.push_back({rel, shipped.spell(rel)});
    if (!inside) {
      plan.kept.push_back(rel);
    } else if (inData++ == 0) {
      data = rel.substr(0, rel.find('/'));
    }
  }
  if (inData) plan.kept.push_back(data + " (" + std::to_string(inData) + ")");
  return plan;
}

std::vector<std::string> filesBelow(const std::string& folder) {
  std::vector<std::string> out;
  walk(folder, [&](const std::string& path, const std::string&, unsigned kind, const platform::Error* failure) {
    if (!failure && kind == 0) {
      std::string rel = native::relative(folder, path);
      for (char& c : rel) {
        if (native::separates(c)) c = '/';
      }
      out.push_back(std::move(rel));
    }
    return Visit::Continue;
  });
  return out;
}

std::vector<std::string> playerFiles(const std::string& folder) {
  std::vector<std::string> out;
  for (std::string& rel : filesBelow(folder)) {
    if (!isPlayerFile(rel)) continue;
    // Under Wine a link to a file elsewhere lists as a plain file; opening
    // it tells.
    if (platform::readFile(below(folder, rel), 0, platform::Links::Refuse).err.link) continue;
    out.push_back(std::move(rel));
  }
  return out;
}

platform::Error carryFiles(const std::string& old, const std::string& staged, const CarryPlan& plan) {
  for (const CarryPlan::Copy& c : plan.copies) {
    const std::string to = below(staged, c.to);
    if (platform::Error e = platform::makeFolders(native::parent(to))) return e;
    // A link the listing showed as a file (under Wine) is not the player's to carry.
    if (platform::Error e = copyFile(below(old, c.from), to); e && !e.link) return e;
  }
  return {};
}
