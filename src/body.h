// A request body read piece by piece, for endpoints that stream their input.
#pragma once

#include <cstddef>

class BodySource {
 public:
  virtual ~BodySource() = default;
  // Up to n bytes into out: the count read, 0 at the end of the body, -1
  // when the body can't be read further (a broken connection, or a body
  // longer than the limit the HTTP layer set).
  virtual long long read(char* out, std::size_t n) = 0;
  // Whether the client has closed its connection, so that no answer can
  // reach it; cheap enough to ask between pieces of work, not per byte.
  virtual bool clientGone() { return false; }
};
