#include "scan.h"
// placeholder until the scan lands
std::string scanEndpoint(Context&, std::string_view) { return "{}\n"; }
nlohmann::json scan(Context&, std::string, std::string) { return nlohmann::json::object(); }
