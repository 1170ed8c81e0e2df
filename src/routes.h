// The one function from a request to its answer that the HTTP layer calls:
// the gate, then the page, a font or a row of the endpoint table.
#pragma once

#include <span>

#include "endpoint.h"

Answer respond(Context& ctx, const RequestHead& head, BodySource& body);

// Every row of the endpoint table, for whatever must cover them all.
std::span<const Endpoint> endpointTable();
