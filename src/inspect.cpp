#include "routes.h"
// placeholder until ZIP inspection lands
std::string zipEndpoint(Context&, std::string_view, BodySource&) { return "{}\n"; }
