// The page and the files it asks for, built into the program: the slices of
// its three fonts, and 7-Zip in WebAssembly with its loader and the page's
// worker that runs it.
#pragma once

#include <string_view>

std::string_view pageHtml();

struct Asset {
  std::string_view bytes;
  std::string_view type;  // Content-Type
  // Never changes while the program runs, so the browser may keep it: the
  // 7-Zip files are fetched again only by a new program's page.
  bool lasting = false;
};

// The file named so below the page's path (a font slice: lace-0.ttf), or an
// empty one when there is none by that name.
Asset asset(std::string_view name);
