// "/load", "/save" and "/exit": the state file kept for the page, and the
// way out.
#include <mutex>

#include "encode.h"
#include "json_check.h"
#include "platform/platform.h"
#include "routes.h"

std::string loadEndpoint(Context& ctx, std::string_view) {
  platform::Contents c = platform::readFile(ctx.statePath);
  if (c.err || c.bytes.empty()) return "{}";
  return std::move(c.bytes);
}

std::string saveEndpoint(Context& ctx, std::string_view body) {
  if (!isJson(body)) return encode(false);
  std::string temp = ctx.statePath + ".tmp";
  std::lock_guard<std::mutex> hold(ctx.saveLock);
  if (platform::writeFile(temp, body, true)) return encode(false);
  if (platform::replaceFile(temp, ctx.statePath)) return encode(false);
  return encode(true);
}

std::string exitEndpoint(Context&, std::string_view) { return encode(true); }
