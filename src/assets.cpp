#include "assets.h"

extern "C" {
extern const char burrow_page_start[], burrow_page_end[];
extern const char burrow_lace_start[], burrow_lace_end[];
extern const char burrow_script_start[], burrow_script_end[];
extern const char burrow_type_start[], burrow_type_end[];
extern const char burrow_7zz_js_start[], burrow_7zz_js_end[];
extern const char burrow_7zz_wasm_start[], burrow_7zz_wasm_end[];
extern const char burrow_unpack_js_start[], burrow_unpack_js_end[];
}

namespace {
std::string_view span(const char* b, const char* e) { return {b, static_cast<std::size_t>(e - b)}; }
constexpr std::string_view kFont = "font/ttf";
constexpr std::string_view kScript = "text/javascript; charset=utf-8";
}  // namespace

std::string_view pageHtml() { return span(burrow_page_start, burrow_page_end); }

Asset asset(std::string_view name) {
  if (name == "lace.ttf") return {span(burrow_lace_start, burrow_lace_end), kFont};
  if (name == "script.ttf") return {span(burrow_script_start, burrow_script_end), kFont};
  if (name == "type.ttf") return {span(burrow_type_start, burrow_type_end), kFont};
  if (name == "7zz.js") return {span(burrow_7zz_js_start, burrow_7zz_js_end), kScript, true};
  if (name == "7zz.wasm") return {span(burrow_7zz_wasm_start, burrow_7zz_wasm_end), "application/wasm", true};
  if (name == "unpack.js") return {span(burrow_unpack_js_start, burrow_unpack_js_end), kScript, true};
  return {};
}
