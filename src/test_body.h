// A request body held in memory for the tests, handed out in pieces.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "body.h"

namespace testbody {

// A body handed out `step` bytes at a time that breaks (-1) at `breakAt`.
struct Body : BodySource {
  std::string bytes;
  std::size_t step = SIZE_MAX;
  std::size_t breakAt = SIZE_MAX;
  std::size_t pos = 0;
  Body(std::string b, std::size_t s = SIZE_MAX, std::size_t brk = SIZE_MAX) : bytes(std::move(b)), step(s), breakAt(brk) {}
  long long read(char* out, std::size_t n) override {
    if (pos >= breakAt) return -1;
    std::size_t k = std::min({n, step, bytes.size() - pos, breakAt - pos});
    std::memcpy(out, bytes.data() + pos, k);
    pos += k;
    return static_cast<long long>(k);
  }
};

}  // namespace testbody
