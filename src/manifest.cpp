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

// The blanks the page's trim() removes: ASCII blanks, the Unicode space
// separators, the line and paragraph separators and the byte order mark,
// each as its UTF-8 bytes.
std::size_t blankAt(std::string_view s, std::size_t i) {
  static const char* const kWide[] = {"\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\xA8", "\xE2\x80\xA9",
                                      "\xE2\x80\xAF", "\xE2\x81\x9F", "\xE3\x80\x80", "\xEF\xBB\xBF"};
  const char c = s[i];
  if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') return 1;
  for (const char* w : kWide) {
    if (s.substr(i).starts_with(w)) return std::char_traits<char>::length(w);
  }
  // U+2000 to U+200A
  if (s.size() - i >= 3 && s[i] == '\xE2' && s[i + 1] == '\x80' && static_cast<unsigned char>(s[i + 2]) >= 0x80 &&
      static_cast<unsigned char>(s[i + 2]) <= 0x8A)
    return 3;
  return 0;
}

// The length of the blank ending at end, or 0.
std::size_t blankBefore(std::string_view s, std::size_t end) {
  for (std::size_t n = 1; n <= 3 && n <= end; ++n) {
    if (blankAt(s, end - n) == n) return n;
  }
  return 0;
}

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
  m.entryDll = text(v.value("EntryDll", nlohmann::json()));
  const nlohmann::json pack = v.value("ContentPackFor", nlohmann::json());
  if (pack.is_object()) m.contentPackFor = text(pack.value("UniqueID", nlohmann::json()));
  return m;
}

std::string idKey(std::string_view id) {
  while (!id.empty()) {
    const std::size_t n = blankAt(id, 0);
    if (n == 0) break;
    id.remove_prefix(n);
  }
  while (!id.empty()) {
    const std::size_t n = blankBefore(id, id.size());
    if (n == 0) break;
    id.remove_suffix(n);
  }
  return foldCase(id);
}
