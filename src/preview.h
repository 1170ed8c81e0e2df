// "/preview": up to five PNG pictures from one mod's folder, as data URIs.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "context.h"
#include "endpoint.h"

nlohmann::json preview(Context& ctx, const std::string& name);

std::string handlePreview(const Request& req);

inline constexpr Endpoint kPreviewEndpoint{"/preview", BodyRead::Capped, handlePreview, false};
