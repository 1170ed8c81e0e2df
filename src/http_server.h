// The HTTP/1.1 layer: a loopback listener and one thread per connection,
// handing every request to respond().
#pragma once

#include <memory>
#include <string>

#include "context.h"
#include "platform/platform.h"

class Listener;

struct Listening {
  std::unique_ptr<Listener> listener;
  std::string address;  // "127.0.0.1:port"
  platform::Error err;
};

// Binds 127.0.0.1 with a port the system chooses.
Listening listenLoopback();

// Accepts connections until accepting fails.
void serve(Listener& listener, Context& ctx);

class Listener {
 public:
  ~Listener();
  struct Impl;
  std::unique_ptr<Impl> impl;
};
