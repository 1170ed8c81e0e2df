// "/toggle": switching mod folders off and on by renaming them.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "context.h"

std::string toggleEndpoint(Context& ctx, std::string_view body);
nlohmann::json toggle(Context& ctx, std::string_view body);
// Renames the whole batch or none of it; "" on success, else the error text.
std::string moveMods(Context& ctx, const std::string& mods, const std::vector<std::string>& dirs,
                     bool on);
