#include "http_server.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <array>
#include <chrono>
#include <limits>
#include <system_error>
#include <thread>

#include "gate.h"
#include "routes.h"

namespace asio = boost::asio;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;

struct Listener::Impl {
  asio::io_context io;
  tcp::acceptor acceptor{io};
};

Listener::~Listener() = default;

namespace {

using Parser = http::request_parser<http::buffer_body>;

constexpr std::size_t kDrainCap = 64u << 20;
constexpr std::size_t kReadRoom = 64u << 10;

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

// A HEAD answer carries the length of the body it leaves out. Head and body
// go out in one gather write: written apart, the body's small segment waits
// for the head's acknowledgement (delayed ACK against Nagle's algorithm).
void writeAnswer(tcp::socket& sock, unsigned version, bool keepAlive, const Answer& a,
                 bool head = false) {
  boost::system::error_code ec;
  std::string_view body = a.fixedBody.data() ? a.fixedBody : std::string_view(a.body);
  http::response<http::empty_body> res{static_cast<http::status>(a.status), version};
  for (const auto& [k, v] : a.headers) res.set(k, v);
  res.content_length(body.size());
  res.keep_alive(keepAlive);
  http::response_serializer<http::empty_body> sr{res};
  sr.split(true);
  std::string headText;
  while (!ec && !sr.is_header_done()) {
    sr.next(ec, [&](boost::system::error_code&, const auto& buffers) {
      std::size_t n = 0;
      for (auto b : boost::beast::buffers_range_ref(buffers)) {
        headText.append(static_cast<const char*>(b.data()), b.size());
        n += b.size();
      }
      sr.consume(n);
    });
  }
  if (ec) return;
  const std::array<asio::const_buffer, 2> both{asio::buffer(headText), asio::buffer(body.data(), head ? 0 : body.size())};
  asio::write(sock, both, ec);
}

// A malformed request gets its status and the connection closes.
void writeBadRequest(tcp::socket& sock, int status) {
  Answer bad;
  bad.status = status;
  bad.headers = {{"Content-Type", "text/plain; charset=utf-8"}, {"Connection", "close"}};
  bad.body = "\n";
  writeAnswer(sock, 11, false, bad);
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

void session(tcp::socket sock, Context& ctx) {
  boost::beast::flat_buffer buf;
  // Beast asks the socket for no more than the buffer's free room; left at
  // the few KB a header needs, a chunked upload (which goes through Beast's
  // parser) costs a system call per few KB.
  buf.reserve(kReadRoom);
  boost::system::error_code ec;
  for (;;) {
    Parser parser;
    // Limits on the body are the endpoints' own; headers keep the default cap.
    parser.body_limit(std::numeric_limits<std::uint64_t>::max());
    http::read_header(sock, buf, parser, ec);
    if (ec) {
      if (ec != http::error::end_of_stream && ec != asio::error::eof &&
          ec != asio::error::connection_reset)
        writeBadRequest(sock, ec == http::error::header_limit ? 431 : 400);
      break;
    }
    if (ambiguousFraming(parser)) {
      writeBadRequest(sock, 400);
      break;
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
      break;
    }
    head.path = std::move(*path);
    if (boost::beast::iequals(headerValue(parser, "Expect"), "100-continue")) {
      static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
      asio::write(sock, asio::buffer(kContinue.data(), kContinue.size()), ec);
    }
    SocketBody body(sock, buf, parser);
    Answer a = respond(ctx, head, body);
    // A body left partly unread can't be skipped safely: answer and close.
    bool keepAlive = req.keep_alive() && body.done();
    writeAnswer(sock, req.version(), keepAlive, a, head.method == "HEAD");
    if (a.exitAfter) startExitTimer();
    if (!keepAlive) break;
  }
  sock.shutdown(tcp::socket::shutdown_send, ec);
  // Closing with unread input makes the system reset the connection, and the
  // client may lose the answer it has not read yet; take in what the client
  // still sends (a cut body's rest) until it closes its side.
  char scrap[65536];
  for (std::size_t drained = 0; !ec && drained < kDrainCap;)
    drained += sock.read_some(asio::buffer(scrap), ec);
  sock.close(ec);
}

}  // namespace

Listening listenLoopback() {
  Listening out;
  out.listener = std::make_unique<Listener>();
  out.listener->impl = std::make_unique<Listener::Impl>();
  auto& acc = out.listener->impl->acceptor;
  boost::system::error_code ec;
  tcp::endpoint ep(asio::ip::make_address_v4("127.0.0.1"), 0);
  acc.open(ep.protocol(), ec);
  if (!ec) acc.bind(ep, ec);
  if (!ec) acc.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    out.err = platform::Error{ec.value(), false, ec.message()};
    out.listener.reset();
    return out;
  }
  auto local = acc.local_endpoint(ec);
  out.address = local.address().to_string() + ":" + std::to_string(local.port());
  return out;
}

void serve(Listener& listener, Context& ctx) {
  auto& acc = listener.impl->acceptor;
  for (;;) {
    boost::system::error_code ec;
    tcp::socket sock(listener.impl->io);
    acc.accept(sock, ec);
    if (ec) {
      // Running out of descriptors passes; anything else ends serving.
      if (ec == asio::error::no_descriptors || ec == asio::error::connection_aborted) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        continue;
      }
      return;
    }
    // Small answers must not wait for the client's delayed acknowledgement.
    sock.set_option(tcp::no_delay(true), ec);
    try {
      std::thread(session, std::move(sock), std::ref(ctx)).detach();
    } catch (const std::system_error&) {
      // No thread to be had: this connection is dropped, serving goes on.
    }
  }
}
