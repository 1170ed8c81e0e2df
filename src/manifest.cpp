#include "manifest.h"

#include <nlohmann/json.hpp>

#include "paths.h"

namespace {

// One pass over the text; comments are dropped only when asked, commas
// before a closing bracket always.
std::string strip(std::string_view s, bool comments) {
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    if (c == '"') {
      std::size_t j = i + 1;
      while (j < s.size() && s[j] != '"') j += s[j] == '\\' ? 2 : 1;
      if (j >= s.size()) {  // unterminated: left for the parser to refuse
        out.append(s.substr(i));
        break;
      }
      out.append(s.substr(i, j + 1 - i));
      i = j + 1;
    } else if (comments && c == '/' && i + 1 < s.size() && s[i + 1] == '/') {
      std::size_t end = s.find('\n', i);
      i = end == std::string_view::npos ? s.size() : end;
    } else if (comments && c == '/' && i + 1 < s.size() && s[i + 1] == '*' &&
               s.find("*/", i + 2) != std::string_view::npos) {
      i = s.find("*/", i + 2) + 2;
    } else if (c == ',') {
      std::size_t j = i + 1;
      while (j < s.size() && (s[j] == ' ' || s[j] == '\t' || s[j] == '\n' || s[j] == '\r')) ++j;
      if (j < s.size() && (s[j] == '}' || s[j] == ']')) {
        i = j;  // the blanks go with the comma
      } else {
        out += c;
        ++i;
      }
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

std::string text(const nlohmann::json& v) { return v.is_string() ? v.get<std::string>() : ""; }

std::string versionText(const nlohmann::json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_object()) {
    auto part = [&](const char* k) {
      auto it = v.find(k);
      return it != v.end() && it->is_number_integer() ? std::to_string(it->get<long long>()) : std::string("0");
    };
    return part("MajorVersion") + "." + part("MinorVersion") + "." + part("PatchVersion");
  }
  return "";
}

bool blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

std::string lenientJson(std::string_view s) { return strip(strip(s, true), false); }

std::optional<ManifestInfo> readManifest(std::string_view s) {
  for (int k = 0; k < 2 && s.starts_with("\xEF\xBB\xBF"); ++k) s.remove_prefix(3);
  nlohmann::json v = nlohmann::json::parse(lenientJson(s), nullptr, false);
  if (!v.is_object()) return std::nullopt;
  ManifestInfo m;
  m.id = text(v.value("UniqueID", nlohmann::json()));
  if (idKey(m.id).empty()) m.id = text(v.value("UniqueId", nlohmann::json()));
  if (idKey(m.id).empty()) return std::nullopt;
  m.name = text(v.value("Name", nlohmann::json()));
  m.version = versionText(v.value("Version", nlohmann::json()));
  return m;
}

std::string idKey(std::string_view id) {
  while (!id.empty() && blank(id.front())) id.remove_prefix(1);
  while (!id.empty() && blank(id.back())) id.remove_suffix(1);
  return foldCase(id);
}
