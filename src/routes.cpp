#include "routes.h"

#include "preview.h"
#include "scan.h"
#include "toggle.h"

namespace {

struct Route {
  std::string_view path;
  Endpoint run;
  bool exitAfter;
};

const Route kRoutes[] = {
    {"/toggle", toggleEndpoint, false}, {"/preview", previewEndpoint, false},
    {"/load", loadEndpoint, false},     {"/save", saveEndpoint, false},
    {"/scan", scanEndpoint, false},     {"/exit", exitEndpoint, true},
};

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
    case Pass::Font: {
      Answer a;
      a.headers = kGuardHeaders;
      a.headers.push_back({"Content-Type", "font/ttf"});
      a.fixedBody = g.font;
      return a;
    }
    case Pass::Endpoint: break;
  }
  Answer a;
  a.headers = kGuardHeaders;
  a.headers.push_back({"Content-Type", "application/json"});
  if (head.path == "/zip") {
    CappedSource capped(body, kZipCap);
    a.body = zipEndpoint(ctx, head.contentType, capped);
    return a;
  }
  std::string bytes = readCapped(body, kBodyCap);
  for (const Route& r : kRoutes) {
    if (r.path == head.path) {
      a.body = r.run(ctx, bytes);
      a.exitAfter = r.exitAfter;
      break;
    }
  }
  return a;
}
