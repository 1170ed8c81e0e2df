#include "gate.h"

#include "assets.h"

const Headers kGuardHeaders = {
    {"Cache-Control", "no-store"},
    {"X-Frame-Options", "DENY"},
    {"Referrer-Policy", "no-referrer"},
};

bool sameSecret(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

std::optional<std::string> targetPath(std::string_view target) {
  target = target.substr(0, target.find('?'));
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  out.reserve(target.size());
  for (std::size_t i = 0; i < target.size(); ++i) {
    if (target[i] != '%') {
      out += target[i];
      continue;
    }
    if (i + 2 >= target.size()) return std::nullopt;
    int hi = hex(target[i + 1]), lo = hex(target[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return out;
}

std::string servedPage(const Context& ctx) {
  static constexpr std::string_view kMark = "__FONTPATH__";
  std::string_view page = pageHtml();
  std::string fonts = "/" + ctx.key + "/";
  std::string out;
  out.reserve(page.size());
  std::size_t at = 0;
  for (std::size_t hit; (hit = page.find(kMark, at)) != std::string_view::npos; at = hit + kMark.size()) {
    out.append(page.substr(at, hit - at));
    out += fonts;
  }
  out.append(page.substr(at));
  return out;
}

GateResult gate(const Context& ctx, const RequestHead& head) {
  if (head.host != ctx.address) return {Pass::Refuse, {}};
  std::string pagePath = "/" + ctx.key;
  if (head.path.size() == pagePath.size() && sameSecret(head.path, pagePath)) return {Pass::Page, {}};
  std::string fontPrefix = pagePath + "/";
  if (head.method == "GET" && head.path.size() > fontPrefix.size() &&
      sameSecret(head.path.substr(0, fontPrefix.size()), fontPrefix)) {
    Asset file = asset(std::string_view(head.path).substr(fontPrefix.size()));
    if (!file.bytes.empty()) return {Pass::File, file};
  }
  if (head.method != "POST" || !sameSecret(head.key, ctx.key) || head.origin != ctx.baseUrl)
    return {Pass::RefuseGuarded, {}};
  return {Pass::Endpoint, {}};
}
