#include "assets.h"

#include <cstddef>

extern "C" {
extern const char burrow_page_start[], burrow_page_end[];
extern const char burrow_fonts_start[], burrow_fonts_end[];
extern const char burrow_7zz_js_start[], burrow_7zz_js_end[];
extern const char burrow_7zz_wasm_start[], burrow_7zz_wasm_end[];
extern const char burrow_unpack_js_start[], burrow_unpack_js_end[];
}

namespace {
std::string_view span(const char* b, const char* e) { return {b, static_cast<std::size_t>(e - b)}; }
constexpr std::string_view kFont = "font/ttf";
constexpr std::string_view kScript = "text/javascript; charset=utf-8";

struct Slice {
  std::string_view name;
  std::size_t offset, size;
};
constexpr Slice kSlices[] = {
#include "font_slices.inc"
};
}  // namespace

std::string_view pageHtml() { return span(burrow_page_start, burrow_page_end); }

Asset asset(std::string_view name) {
  for (const Slice& s : kSlices)
    if (s.name == name) return {std::string_view(burrow_fonts_start + s.offset, s.size), kFont};
  if (name == "7zz.js") return {span(burrow_7zz_js_start, burrow_7zz_js_end), kScript, true};
  if (name == "7zz.wasm") return {span(burrow_7zz_wasm_start, burrow_7zz_wasm_end), "application/wasm", true};
  if (name == "unpack.js") return {span(burrow_unpack_js_start, burrow_unpack_js_end), kScript, true};
  return {};
}
