#include "state.h"

#include <mutex>

#include "encode.h"
#include "json_check.h"
#include "platform/platform.h"

std::shared_ptr<const Pieces> loadAnswer(const Request& req) {
  platform::Contents c = platform::readFile(req.ctx.statePath);
  // Given back as it was saved, byte for byte: not through the encoder.
  return wholeText(c.err || c.bytes.empty() ? "{}" : std::move(c.bytes));
}

nlohmann::json handleSave(const Request& req) {
  if (!isJson(req.bytes)) return false;
  std::string temp = req.ctx.statePath + ".tmp";
  std::lock_guard<std::mutex> hold(req.ctx.saveLock);
  if (platform::writeFile(temp, req.bytes, true)) return false;
  if (platform::replaceFile(temp, req.ctx.statePath)) return false;
  return true;
}

nlohmann::json handleExit(const Request&) { return true; }
