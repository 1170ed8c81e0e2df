#include "http_exchange.h"

#include <boost/asio/write.hpp>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <limits>
#include <thread>

#include "gate.h"
#include "platform/platform.h"
#include "routes.h"

namespace http_layer {

namespace asio = boost::asio;
namespace http = boost::beast::http;

namespace {

// Pieces of a long answer go out in writes of about this much.
constexpr std::size_t kWriteRoom = 256u << 10;

// The body of the request being served, read from the connection on demand.
// A body of known length is read straight into the caller's buffer: Beast's
// parser moves at most 64 KiB per read through a buffer of its own, which
// costs one more copy, and under Wine each socket read is dear.
class SocketBody : public BodySource {
 public:
  SocketBody(tcp::socket& s, boost::beast::flat_buffer& b, Parser& p) : sock_(s), buf_(b), parser_(p) {
    if (!p.chunked() && p.content_length()) {
      direct_ = true;
      left_ = *p.content_length();
    }
  }
  long long read(char* out, std::size_t n) override {
    if (failed_) return -1;
    if (done() || n == 0) return 0;
    return direct_ ? readDirect(out, n) : readParsed(out, n);
  }
  // Whether the whole body has been read, so the connection can serve the next request.
  bool done() const { return direct_ ? left_ == 0 : parser_.is_done(); }
  // A peek that doesn't wait: the end of the stream or an error means the
  // client has closed; bytes or nothing yet mean it is still there.
  bool clientGone() override {
    if (failed_) return true;
    boost::system::error_code ec;
    sock_.non_blocking(true, ec);
    if (ec) return false;
    char c;
    sock_.receive(asio::buffer(&c, 1), tcp::socket::message_peek, ec);
    boost::system::error_code restored;
    sock_.non_blocking(false, restored);
    return ec && ec != asio::error::would_block && ec != asio::error::try_again;
  }

 private:
  long long readDirect(char* out, std::size_t n) {
    n = static_cast<std::size_t>(std::min<std::uint64_t>(n, left_));
    std::size_t got = 0;
    if (buf_.size() > 0) {
      // What came with the header first; bytes past the body stay for the next request.
      got = asio::buffer_copy(asio::buffer(out, n), buf_.data());
      buf_.consume(got);
    } else {
      boost::system::error_code ec;
      got = sock_.read_some(asio::buffer(out, n), ec);
      if (ec) {
        failed_ = true;
        return got > 0 ? static_cast<long long>(got) : -1;
      }
    }
    left_ -= got;
    return static_cast<long long>(got);
  }
  long long readParsed(char* out, std::size_t n) {
    auto& body = parser_.get().body();
    body.data = out;
    body.size = n;
    boost::system::error_code ec;
    http::read(sock_, buf_, parser_, ec);
    if (ec == http::error::need_buffer) ec = {};
    std::size_t got = n - body.size;
    if (ec) {
      failed_ = true;
      return got > 0 ? static_cast<long long>(got) : -1;
    }
    return static_cast<long long>(got);
  }

  tcp::socket& sock_;
  boost::beast::flat_buffer& buf_;
  Parser& parser_;
  bool direct_ = false;
  std::uint64_t left_ = 0;
  bool failed_ = false;
};

std::string headerValue(const Parser& p, std::string_view name) {
  auto it = p.get().find(boost::beast::string_view(name.data(), name.size()));
  if (it == p.get().end()) return "";
  return std::string(it->value());
}

void startExitTimer() {
  std::thread([] {
    std::this_thread::sleep_for(std::chrono::seconds(1));
    platform::exitNow(0);
  }).detach();
}

// The answer's status line and headers, as Beast writes them. A body of
// unknown length goes chunked to HTTP/1.1 and, to HTTP/1.0, until the
// connection closes.
std::string headText(unsigned version, bool keepAlive, const Answer& a, std::optional<std::uint64_t> length) {
  http::response<http::empty_body> res{static_cast<http::status>(a.status), version};
  for (const auto& [k, v] : a.headers) res.set(k, v);
  if (length) res.content_length(*length);
  else if (version >= 11) res.chunked(true);
  res.keep_alive(keepAlive);
  http::response_serializer<http::empty_body> sr{res};
  sr.split(true);
  std::string text;
  boost::system::error_code ec;
  while (!ec && !sr.is_header_done()) {
    sr.next(ec, [&](boost::system::error_code&, const auto& buffers) {
      std::size_t n = 0;
      for (auto b : boost::beast::buffers_range_ref(buffers)) {
        text.append(static_cast<const char*>(b.data()), b.size());
        n += b.size();
      }
      sr.consume(n);
    });
  }
  return text;
}

// A long answer: its pieces gathered into writes of kWriteRoom, a long
// piece written from where it lies, the head in the first write; chunked,
// each write one chunk, the last chunk after the whole body.
void writePieces(tcp::socket& sock, std::string head, const Pieces& pieces, bool chunked) {
  std::string pending;
  boost::system::error_code ec;
  auto flush = [&](std::string_view extra, bool last = false) {
    const std::size_t n = pending.size() + extra.size();
    char frame[24] = "";
    std::string_view tail;
    if (chunked) {
      if (n > 0) std::snprintf(frame, sizeof frame, "%zx\r\n", n);
      tail = n > 0 ? (last ? "\r\n0\r\n\r\n" : "\r\n") : (last ? "0\r\n\r\n" : "");
    }
    const std::array<asio::const_buffer, 5> all{asio::buffer(head), asio::buffer(frame, std::strlen(frame)), asio::buffer(pending),
                                                asio::buffer(extra.data(), extra.size()), asio::buffer(tail.data(), tail.size())};
    asio::write(sock, all, ec);
    head.clear();
    pending.clear();
    return !ec;
  };
  bool whole = pieces.write([&](std::string_view p) {
    if (p.size() >= kWriteRoom) return flush(p);
    pending.append(p);
    return pending.size() < kWriteRoom || flush({});
  });
  if (whole && (chunked || !pending.empty() || !head.empty())) flush({}, true);
}

// A HEAD answer carries the length of the body it leaves out. Head and body
// go out in one gather write: written apart, the body's small segment waits
// for the head's acknowledgement (delayed ACK against Nagle's algorithm).
void writeAnswer(tcp::socket& sock, unsigned version, bool keepAlive, const Answer& a,
                 bool head = false) {
  if (a.pieces) {
    const std::optional<std::uint64_t> length = a.pieces->size();
    std::string text = headText(version, keepAlive, a, length);
    if (!head) return writePieces(sock, std::move(text), *a.pieces, !length && version >= 11);
    boost::system::error_code ec;
    asio::write(sock, asio::buffer(text), ec);
    return;
  }
  std::string_view body = a.fixedBody.data() ? a.fixedBody : std::string_view(a.body);
  std::string text = headText(version, keepAlive, a, body.size());
  boost::system::error_code ec;
  const std::array<asio::const_buffer, 2> both{asio::buffer(text), asio::buffer(body.data(), head ? 0 : body.size())};
  asio::write(sock, both, ec);
}

// Framing a request can't be sure of: more than one Host, or a transfer
// coding other than chunked alone (RFC 9112: a server can't tell where such
// a body ends, and two Hosts let the gate and a proxy disagree).
bool ambiguousFraming(const Parser& p) {
  const auto& req = p.get();
  if (req.count(http::field::host) > 1) return true;
  std::string codings;
  for (auto [it, end] = req.equal_range(http::field::transfer_encoding); it != end; ++it) {
    if (!codings.empty()) codings += ',';
    codings.append(it->value().data(), it->value().size());
  }
  if (codings.empty()) return false;
  std::string_view list = codings;
  std::size_t parts = 0;
  bool chunked = false;
  while (!list.empty()) {
    std::size_t comma = list.find(',');
    std::string_view item = list.substr(0, comma);
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.remove_prefix(1);
    while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.remove_suffix(1);
    if (item.empty()) continue;
    ++parts;
    chunked = boost::beast::iequals(boost::beast::string_view(item.data(), item.size()), "chunked");
  }
  return parts != 1 || !chunked;
}

}  // namespace

void writeBadRequest(tcp::socket& sock, int status) {
  Answer bad;
  bad.status = status;
  bad.headers = {{"Content-Type", "text/plain; charset=utf-8"}, {"Connection", "close"}};
  bad.body = "\n";
  writeAnswer(sock, 11, false, bad);
}

bool exchange(tcp::socket& sock, boost::beast::flat_buffer& buf, Parser& parser, Context& ctx) {
  if (ambiguousFraming(parser)) {
    writeBadRequest(sock, 400);
    return false;
  }
  auto& req = parser.get();
  RequestHead head;
  head.method = std::string(req.method_string());
  head.host = headerValue(parser, "Host");
  head.key = headerValue(parser, "X-Key");
  head.origin = headerValue(parser, "Origin");
  head.contentType = headerValue(parser, "Content-Type");
  auto path = targetPath(std::string_view(req.target().data(), req.target().size()));
  if (!path) {
    Answer bad;
    bad.status = 400;
    bad.headers = {{"Content-Type", "text/plain; charset=utf-8"}};
    bad.body = "\n";
    writeAnswer(sock, req.version(), false, bad);
    return false;
  }
  head.path = std::move(*path);
  boost::system::error_code ec;
  if (boost::beast::iequals(headerValue(parser, "Expect"), "100-continue")) {
    static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
    asio::write(sock, asio::buffer(kContinue.data(), kContinue.size()), ec);
  }
  SocketBody body(sock, buf, parser);
  Answer a = respond(ctx, head, body);
  // A body left partly unread can't be skipped safely: answer and close.
  bool keepAlive = req.keep_alive() && body.done();
  // HTTP/1.0 has no chunks: a body of unknown length ends with the connection.
  if (a.pieces && req.version() < 11 && !a.pieces->size()) keepAlive = false;
  writeAnswer(sock, req.version(), keepAlive, a, head.method == "HEAD");
  if (a.exitAfter) startExitTimer();
  return keepAlive;
}

}  // namespace http_layer
