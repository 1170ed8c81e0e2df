#include "state.h"

#include <mutex>

#include "encode.h"
#include "json_check.h"
#include "platform/platform.h"

std::string handleLoad(const Request& req) {
  platform::Contents c = platform::readFile(req.ctx.statePath);
  if (c.err || c.bytes.empty()) return "{}";
  return std::move(c.bytes);
}

std::string handleSave(const Request& req) {
  if (!isJson(req.bytes)) return encode(false);
  std::string temp = req.ctx.statePath + ".tmp";
  std::lock_guard<std::mutex> hold(req.ctx.saveLock);
  if (platform::writeFile(temp, req.bytes, true)) return encode(false);
  if (platform::replaceFile(temp, req.ctx.statePath)) return encode(false);
  return encode(true);
}

std::string handleExit(const Request&) { return encode(true); }
