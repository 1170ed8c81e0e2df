// "/preview": up to five PNG pictures from one mod's folder, as data URIs.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "context.h"
#include "endpoint.h"

// stop, asked now and then, ends the walk early (a client that has gone).
nlohmann::json preview(Context& ctx, const std::string& name, std::function<bool()> stop = {});

nlohmann::json handlePreview(const Request& req);

inline constexpr Endpoint kPreviewEndpoint{"/preview", BodyRead::Capped, handlePreview, false};
