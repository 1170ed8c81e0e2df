// The page and fonts stand-in for the fuzz targets: gate.cpp refers to them,
// but the request target's decoding never does, and the real ones need the
// asset build.
#include "assets.h"

std::string_view pageHtml() { return {}; }
Asset asset(std::string_view) { return {}; }
