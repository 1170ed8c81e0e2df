// The request gate: which requests reach the page, the files it asks for
// and the endpoints. A pure function of the request head and the server context.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "assets.h"
#include "context.h"
#include "endpoint.h"

enum class Pass {
  Refuse,         // 403 without the guard headers (wrong host)
  RefuseGuarded,  // 403 with the guard headers
  Page,
  File,      // a file below the page's path: fonts, 7-Zip
  Endpoint,  // admitted POST; path says which
};

struct GateResult {
  Pass pass = Pass::Refuse;
  Asset file;  // for Pass::File
};

GateResult gate(const Context& ctx, const RequestHead& head);

// The path of a request target: query dropped, percent escapes decoded.
// Nothing when an escape is malformed.
std::optional<std::string> targetPath(std::string_view target);

// Equal texts, compared in time that doesn't depend on where they differ.
bool sameSecret(std::string_view a, std::string_view b);

// The page with its font paths filled in.
std::string servedPage(const Context& ctx);

extern const Headers kGuardHeaders;
