// What the router hands an endpoint and what comes back, and the form of a
// row of the endpoint table. Each module declares its own rows in its header
// (state.h, scan.h, ...); routes.cpp lists them.
#pragma once

#include <cstddef>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "body.h"
#include "context.h"
#include "pieces.h"

// The request head as the HTTP layer passes it on.
struct RequestHead {
  std::string method;
  std::string path;  // percent-decoded, query removed
  std::string host;
  std::string key;     // first X-Key value, "" when missing
  std::string origin;  // first Origin value, "" when missing
  std::string contentType;
};

using Headers = std::vector<std::pair<std::string, std::string>>;

struct Answer {
  int status = 200;
  Headers headers;
  std::string body;
  std::string_view fixedBody;  // built-in bytes written without a copy
  std::shared_ptr<const Pieces> pieces;  // when set, the body, written piece by piece
  bool exitAfter = false;      // start the exit timer once written

  // The body as one text, for tests.
  std::string whole() const {
    if (pieces) return pieces->joined();
    return fixedBody.data() ? std::string(fixedBody) : body;
  }
};

// How an endpoint's body is read before its handler runs.
enum class BodyRead {
  Capped,    // at most kBodyCap bytes, read whole; the rest is left unread
  Streamed,  // handed over as it arrives; reading past kUploadCap fails
};

constexpr std::size_t kBodyCap = 4194304;
constexpr unsigned long long kUploadCap = 1073741824ULL;

struct Request {
  Context& ctx;
  std::string_view contentType;
  std::string_view bytes;        // BodyRead::Capped
  BodySource* upload = nullptr;  // BodyRead::Streamed
  BodySource* client = nullptr;  // every endpoint: only to ask whether the client has gone

  // Whether the client has closed its connection, so no answer reaches it.
  bool clientGone() const { return client && client->clientGone(); }
};

// Gives the answer, which respond encodes.
using Handler = nlohmann::json (*)(const Request& req);
// The same, for an answer written a piece at a time.
using PiecesHandler = std::shared_ptr<const Pieces> (*)(const Request& req);

struct Endpoint {
  std::string_view path;
  BodyRead body;
  Handler handler;
  bool exitAfter;  // the server ends a second after answering
  PiecesHandler pieces = nullptr;  // used instead of handler when set
};
