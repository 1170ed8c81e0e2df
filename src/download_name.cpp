#include "download_name.h"

#include "paths.h"

std::string downloadStem(const std::string& filename) {
  std::string base = winpath::base(filename);
  // A RAR or 7z archive comes as the ZIP the page packed of it, under its own name.
  for (std::string_view ext : {".zip", ".rar", ".7z"})
    if (base.size() > ext.size() && lowerAscii(base.substr(base.size() - ext.size())) == ext) {
      base.resize(base.size() - ext.size());
      break;
    }
  // Walk back over "-<digits>" parts; the name before them must stay.
  std::size_t end = base.size(), runs = 0;
  while (true) {
    std::size_t i = end;
    while (i > 0 && base[i - 1] >= '0' && base[i - 1] <= '9') --i;
    if (i == end || i < 2 || base[i - 1] != '-') break;
    end = i - 1;
    ++runs;
  }
  if (runs < 2) return base;
  std::string out = base.substr(0, end);
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out.empty() ? base : out;
}
