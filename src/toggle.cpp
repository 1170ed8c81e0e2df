#include "toggle.h"
// placeholder until switching lands
std::string toggleEndpoint(Context&, std::string_view) { return "{}\n"; }
