// The endpoint table and the endpoints that need nothing of the Mods folder.
#pragma once

#include <string>
#include <string_view>

#include "body.h"
#include "context.h"

// An endpoint: the request body's bytes (at most 4 MiB) to the answer body.
using Endpoint = std::string (*)(Context& ctx, std::string_view body);

// The endpoint for a path, or nullptr when the path is not in the table.
Endpoint findEndpoint(std::string_view path);

// "/zip" reads its body itself, as a stream.
std::string zipEndpoint(Context& ctx, std::string_view contentType, BodySource& body);
