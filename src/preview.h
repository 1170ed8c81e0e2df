// "/preview": up to five PNG pictures from one mod's folder, as data URIs.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "context.h"

std::string previewEndpoint(Context& ctx, std::string_view body);
nlohmann::json preview(Context& ctx, const std::string& name);
