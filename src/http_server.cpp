#include "http_server.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>
#include <limits>
#include <list>
#include <optional>

#include "http_exchange.h"
#include "workers.h"

namespace asio = boost::asio;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;
using http_layer::Parser;

struct Listener::Impl {
  asio::io_context io;
  tcp::acceptor acceptor{io};
};

Listener::~Listener() = default;

namespace {

constexpr std::size_t kDrainCap = 64u << 20;
constexpr std::size_t kReadRoom = 64u << 10;

// One connection: idle (waiting for a request head, or draining before it
// closes) on the listener's thread, or busy with a request on a worker.
struct Connection {
  Connection(asio::io_context& io, tcp::socket s) : sock(std::move(s)), timer(io) {
    // Beast asks the socket for no more than the buffer's free room; left at
    // the few KB a header needs, a chunked upload (which goes through Beast's
    // parser) costs a system call per few KB.
    buf.reserve(kReadRoom);
  }
  tcp::socket sock;
  asio::steady_timer timer;
  boost::beast::flat_buffer buf;
  std::optional<Parser> parser;
  std::list<std::shared_ptr<Connection>>::iterator idleAt;
  bool idle = false;
  bool gone = false;  // closed and no longer counted
  unsigned wait = 0;  // which wait the timer stands for
};
using Conn = std::shared_ptr<Connection>;

// Every idle connection's waiting runs on the one thread of the listener's
// io_context; only a connection with a request head in goes to a worker, and
// it comes back here once answered.
class Server {
 public:
  Server(Listener::Impl& l, Context& ctx, const ServeLimits& limits)
      : io_(l.io), acceptor_(l.acceptor), ctx_(ctx), limits_(limits), retry_(l.io) {}

  void accept() {
    acceptor_.async_accept([this](boost::system::error_code ec, tcp::socket s) {
      if (!ec) return admit(std::move(s));
      // Running out of descriptors passes, sooner with an idle one closed;
      // anything else ends serving.
      if (ec != asio::error::no_descriptors && ec != asio::error::connection_aborted) return io_.stop();
      if (!idle_.empty()) {
        close(idle_.front());
        return accept();
      }
      retry_.expires_after(std::chrono::milliseconds(10));
      retry_.async_wait([this](boost::system::error_code) { accept(); });
    });
  }

 private:
  void admit(tcp::socket s) {
    boost::system::error_code ec;
    // Small answers must not wait for the client's delayed acknowledgement.
    s.set_option(tcp::no_delay(true), ec);
    auto c = std::make_shared<Connection>(io_, std::move(s));
    ++open_;
    if (open_ > limits_.connections && !idle_.empty()) close(idle_.front());
    awaitHead(c, false);
    // With every other connection busy, the next waits to be accepted until one ends.
    if (open_ > limits_.connections) paused_ = true;
    else accept();
  }

  void awaitHead(const Conn& c, bool kept) {
    markIdle(c);
    c->parser.emplace();
    // Limits on the body are the endpoints' own; headers keep the default cap.
    c->parser->body_limit(std::numeric_limits<std::uint64_t>::max());
    if (!kept || c->buf.size() > 0) return readHead(c);
    // A kept-alive connection may wait longer for its next request to begin
    // than the head may then take to come in.
    arm(c, limits_.idle);
    c->sock.async_read_some(c->buf.prepare(kReadRoom), [this, c](boost::system::error_code ec, std::size_t n) {
      c->buf.commit(n);
      if (ec || c->gone) return close(c);
      readHead(c);
    });
  }

  void readHead(const Conn& c) {
    arm(c, limits_.head);
    http::async_read_header(c->sock, c->buf, *c->parser,
                            [this, c](boost::system::error_code ec, std::size_t) { onHead(c, ec); });
  }

  void onHead(const Conn& c, boost::system::error_code ec) {
    ++c->wait;
    c->timer.cancel();
    if (c->gone) return;
    if (ec) {
      if (ec == http::error::end_of_stream || ec == asio::error::eof || ec == asio::error::connection_reset)
        return close(c);
      http_layer::writeBadRequest(c->sock, ec == http::error::header_limit ? 431 : 400);
      return drain(c);
    }
    markBusy(c);
    bool taken = workers_.run([this, c] {
      bool keep = false;
      try {
        keep = http_layer::exchange(c->sock, c->buf, *c->parser, ctx_);
      } catch (...) {
        // An answer that failed on its way out (respond caught the rest)
        // ends its connection only, never the process.
      }
      asio::post(io_, [this, c, keep] { keep ? awaitHead(c, true) : drain(c); });
    });
    if (!taken) close(c);
  }

  // Closing with unread input makes the system reset the connection, and the
  // client may lose the answer it has not read yet; take in what the client
  // still sends (a cut body's rest) until it closes its side, for as long as
  // a head may take.
  void drain(const Conn& c) {
    markIdle(c);
    boost::system::error_code ec;
    c->sock.shutdown(tcp::socket::shutdown_send, ec);
    arm(c, limits_.head);
    drainSome(c, 0);
  }

  void drainSome(const Conn& c, std::size_t drained) {
    c->sock.async_read_some(c->buf.prepare(kReadRoom), [this, c, drained](boost::system::error_code ec, std::size_t n) {
      if (ec || c->gone || drained + n >= kDrainCap) return close(c);
      drainSome(c, drained + n);
    });
  }

  // The timer closes the connection unless the wait it was set for ends first.
  void arm(const Conn& c, std::chrono::milliseconds limit) {
    const unsigned w = ++c->wait;
    c->timer.expires_after(limit);
    c->timer.async_wait([this, c, w](boost::system::error_code ec) {
      if (!ec && c->wait == w) close(c);
    });
  }

  void markIdle(const Conn& c) {
    if (c->idle) return;
    c->idleAt = idle_.insert(idle_.end(), c);
    c->idle = true;
  }

  void markBusy(const Conn& c) {
    if (!c->idle) return;
    idle_.erase(c->idleAt);
    c->idle = false;
  }

  // Its pending wait ends with an error, and the handler finds it gone.
  void close(Conn c) {
    if (c->gone) return;
    c->gone = true;
    markBusy(c);
    --open_;
    boost::system::error_code ec;
    c->sock.close(ec);
    c->timer.cancel();
    if (paused_ && open_ <= limits_.connections) {
      paused_ = false;
      accept();
    }
  }

  asio::io_context& io_;
  tcp::acceptor& acceptor_;
  Context& ctx_;
  const ServeLimits limits_;
  Workers workers_;
  std::list<Conn> idle_;  // the one idle longest first
  std::size_t open_ = 0;
  bool paused_ = false;
  asio::steady_timer retry_;
};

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

void serve(Listener& listener, Context& ctx, const ServeLimits& limits) {
  // Never freed: worker threads may still use it as the process ends.
  auto* server = new Server(*listener.impl, ctx, limits);
  auto busy = asio::make_work_guard(listener.impl->io);
  server->accept();
  listener.impl->io.run();
}
