#include "entry_name.h"

#include <array>
#include <cstdint>

namespace {

bool isSeparator(char c) { return c == '/' || c == '\\'; }

bool validUtf8(std::string_view s) {
  static const std::uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    const int n = b < 0x80 ? 0 : b >= 0xF5 ? -1 : b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC2 ? 1 : -1;
    if (n < 0 || i + static_cast<std::size_t>(n) >= s.size() + (n == 0)) return false;
    std::uint32_t c = n == 0 ? b : b & (0x3Fu >> n);
    for (int k = 1; k <= n; ++k) {
      const auto t = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
      if ((t & 0xC0) != 0x80) return false;
      c = (c << 6) | (t & 0x3F);
    }
    if (c < kMin[n] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) return false;
    i += static_cast<std::size_t>(n) + 1;
  }
  return true;
}

std::string upperAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return out;
}

// CON, PRN, AUX, NUL, COM1-9 and LPT1-9 name devices, with any extension.
bool deviceName(std::string_view part) {
  std::string_view stem = part.substr(0, part.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  const std::string up = upperAscii(stem);
  static const std::array<const char*, 4> plain = {"CON", "PRN", "AUX", "NUL"};
  for (const char* p : plain) {
    if (up == p) return true;
  }
  return up.size() == 4 && (up.starts_with("COM") || up.starts_with("LPT")) && up[3] >= '1' && up[3] <= '9';
}

}  // namespace

EntryPath splitEntry(std::string_view name) {
  EntryPath out;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= name.size(); ++i) {
    if (i < name.size() && !isSeparator(name[i])) continue;
    out.parts.emplace_back(name.substr(start, i - start));
    start = i + 1;
  }
  if (out.parts.size() > 1 && out.parts.back().empty()) {
    out.parts.pop_back();
    out.folder = true;
  }
  return out;
}

std::string nameFault(std::string_view name, const NameRules& rules) {
  if (name.empty()) return "名称为空";
  if (isSeparator(name.front())) return "是绝对路径";
  if (!validUtf8(name)) return "名称不是 UTF-8 编码";
  const EntryPath path = splitEntry(name);
  const std::string& first = path.parts.front();
  if (first.size() >= 2 && first[1] == ':') return "带有盘符";
  for (const std::string& part : path.parts) {
    if (part.empty()) return "含有空的路径段";
    if (part == "..") return "含有上级目录“..”";
    if (part == ".") return "含有路径段“.”";
    if (part.size() > 255) return "名称过长";
    for (char c : part) {
      if (static_cast<unsigned char>(c) < 0x20) return "含有控制字符";
    }
    if (!rules.windows) continue;
    if (part.find_first_of("<>:\"|?*") != std::string::npos) return "含有 Windows 不允许的字符";
    if (part.back() == '.' || part.back() == ' ') return "以点或空格结尾";
    if (deviceName(part)) return "是 Windows 的设备名";
  }
  return "";
}
