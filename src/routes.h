// The one function from a request to its answer that the HTTP layer calls:
// the gate, then the page, a font or a row of the endpoint table.
#pragma once

#include "endpoint.h"

Answer respond(Context& ctx, const RequestHead& head, BodySource& body);
