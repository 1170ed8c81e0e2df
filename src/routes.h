// The endpoint table, and the one function from a request to its answer
// that the HTTP layer calls.
#pragma once

#include <string>
#include <string_view>

#include "body.h"
#include "context.h"
#include "gate.h"

// An endpoint: the request body's bytes (at most 4 MiB) to the answer body.
using Endpoint = std::string (*)(Context& ctx, std::string_view body);

// "/zip" reads its body itself, as a stream.
std::string zipEndpoint(Context& ctx, std::string_view contentType, BodySource& body);

std::string loadEndpoint(Context& ctx, std::string_view body);
std::string saveEndpoint(Context& ctx, std::string_view body);
std::string exitEndpoint(Context& ctx, std::string_view body);

constexpr std::size_t kBodyCap = 4194304;
constexpr unsigned long long kZipCap = 1073741824ULL;

struct Answer {
  int status = 200;
  Headers headers;
  std::string body;
  std::string_view fixedBody;  // built-in bytes written without a copy
  bool exitAfter = false;      // start the exit timer once written
};

Answer respond(Context& ctx, const RequestHead& head, BodySource& body);
