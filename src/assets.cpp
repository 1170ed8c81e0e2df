#include "assets.h"

#include <cstddef>

extern "C" {
extern const char burrow_page_start[], burrow_page_end[];
extern const char burrow_fonts_start[], burrow_fonts_end[];
}

namespace {
std::string_view span(const char* b, const char* e) { return {b, static_cast<std::size_t>(e - b)}; }

struct Slice {
  std::string_view name;
  std::size_t offset, size;
};
constexpr Slice kSlices[] = {
#include "font_slices.inc"
};
}  // namespace

std::string_view pageHtml() { return span(burrow_page_start, burrow_page_end); }

std::string_view font(std::string_view name) {
  for (const Slice& s : kSlices)
    if (s.name == name) return std::string_view(burrow_fonts_start + s.offset, s.size);
  return {};
}
