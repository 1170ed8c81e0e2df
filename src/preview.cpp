#include "preview.h"
// placeholder until previews land
std::string previewEndpoint(Context&, std::string_view) { return "{}\n"; }
