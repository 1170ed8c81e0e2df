#include "assets.h"

extern "C" {
extern const char burrow_page_start[], burrow_page_end[];
extern const char burrow_lace_start[], burrow_lace_end[];
extern const char burrow_script_start[], burrow_script_end[];
extern const char burrow_type_start[], burrow_type_end[];
}

namespace {
std::string_view span(const char* b, const char* e) { return {b, static_cast<std::size_t>(e - b)}; }
}  // namespace

std::string_view pageHtml() { return span(burrow_page_start, burrow_page_end); }

std::string_view font(std::string_view name) {
  if (name == "lace.ttf") return span(burrow_lace_start, burrow_lace_end);
  if (name == "script.ttf") return span(burrow_script_start, burrow_script_end);
  if (name == "type.ttf") return span(burrow_type_start, burrow_type_end);
  return {};
}
