#include "routes.h"

#include <algorithm>

#include "apply.h"
#include "encode.h"
#include "gate.h"
#include "inspect.h"
#include "install.h"
#include "keep.h"
#include "play.h"
#include "preview.h"
#include "restore.h"
#include "scan.h"
#include "state.h"
#include "toggle.h"
#include "undo.h"

namespace {

constexpr std::string_view kInternalError = "{\"error\":\"内部错误，未做任何更改\"}\n";

// Every endpoint the server has, declared by its own module.
constexpr Endpoint kEndpoints[] = {
    kScanEndpoint,     // scan.h
    kLogEndpoint,      // scan.h
    kToggleEndpoint,   // toggle.h
    kPreviewEndpoint,  // preview.h
    kZipEndpoint,      // inspect.h
    kLoadEndpoint,     // state.h
    kSaveEndpoint,     // state.h
    kExitEndpoint,     // state.h
    kInstallEndpoint,  // install.h
    kRestoreEndpoint,  // restore.h
    kBackupsEndpoint,  // restore.h
    kUndoEndpoint,     // undo.h
    kLastEndpoint,     // undo.h
    kApplyEndpoint,    // apply.h
    kKeepEndpoint,     // keep.h
    kCopiesEndpoint,   // keep.h
    kGameEndpoint,     // play.h
    kPlayEndpoint,     // play.h
};

const Endpoint* endpointAt(std::string_view path) {
  for (const Endpoint& e : kEndpoints)
    if (e.path == path) return &e;
  return nullptr;
}

Answer refusal(bool guarded) {
  Answer a;
  a.status = 403;
  if (guarded) a.headers = kGuardHeaders;
  a.headers.push_back({"Content-Type", "text/plain; charset=utf-8"});
  a.headers.push_back({"X-Content-Type-Options", "nosniff"});
  a.body = "\n";
  return a;
}

// Reads at most `cap` bytes; a read error ends the body where it stands.
std::string readCapped(BodySource& body, std::size_t cap) {
  std::string out;
  char buf[65536];
  while (out.size() < cap) {
    long long n = body.read(buf, std::min(sizeof buf, cap - out.size()));
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

// A body that fails once more than `cap` bytes would be read.
class CappedSource : public BodySource {
 public:
  CappedSource(BodySource& in, unsigned long long cap) : in_(in), left_(cap) {}
  long long read(char* out, std::size_t n) override {
    if (left_ == 0) {
      char probe;
      long long r = in_.read(&probe, 1);
      return r == 0 ? 0 : -1;
    }
    if (n > left_) n = static_cast<std::size_t>(left_);
    long long r = in_.read(out, n);
    if (r > 0) left_ -= static_cast<unsigned long long>(r);
    return r;
  }
  bool clientGone() override { return in_.clientGone(); }

 private:
  BodySource& in_;
  unsigned long long left_;
};

}  // namespace

std::span<const Endpoint> endpointTable() { return kEndpoints; }

Answer respond(Context& ctx, const RequestHead& head, BodySource& body) {
  GateResult g = gate(ctx, head);
  switch (g.pass) {
    case Pass::Refuse: return refusal(false);
    case Pass::RefuseGuarded: return refusal(true);
    case Pass::Page: {
      Answer a;
      a.headers = kGuardHeaders;
      a.headers.push_back({"Content-Type", "text/html; charset=utf-8"});
      a.body = servedPage(ctx);
      return a;
    }
    case Pass::File: {
      Answer a;
      a.headers = kGuardHeaders;
      if (g.file.lasting)
        for (auto& [name, value] : a.headers)
          if (name == "Cache-Control") value = "max-age=31536000, immutable";
      a.headers.push_back({"Content-Type", std::string(g.file.type)});
      a.fixedBody = g.file.bytes;
      return a;
    }
    case Pass::Endpoint: break;
  }
  Answer a;
  a.headers = kGuardHeaders;
  a.headers.push_back({"Content-Type", "application/json"});
  const Endpoint* e = endpointAt(head.path);
  if (!e) {
    // Read like any other body, and answered with an empty one.
    readCapped(body, kBodyCap);
    return a;
  }
  Request req{ctx, head.contentType};
  CappedSource upload(body, kUploadCap);
  req.client = &upload;
  std::string bytes;
  if (e->body == BodyRead::Streamed) {
    req.upload = &upload;
  } else {
    bytes = readCapped(body, kBodyCap);
    req.bytes = bytes;
  }
  try {
    if (e->pieces) a.pieces = e->pieces(req);
    else a.body = encode(e->handler(req));
  } catch (...) {
    // Anything a handler throws (a failed allocation too) ends that request
    // alone; a change run it held has put everything back on the way out.
    a.status = 500;
    a.pieces = nullptr;
    a.body.clear();
    a.fixedBody = kInternalError;  // no allocation, which may be what failed
    return a;
  }
  a.exitAfter = e->exitAfter;
  return a;
}
