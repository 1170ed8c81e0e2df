// libFuzzer target: the multipart form reader. The input's first bytes pick
// the read size and the memory limit (small, so spooling is reached); the
// rest is the body, under a fixed boundary.
#include <algorithm>
#include <cstring>
#include <string>

#include "multipart.h"

namespace {

struct Body : BodySource {
  const unsigned char* data;
  std::size_t size, step, pos = 0;
  long long read(char* out, std::size_t n) override {
    std::size_t k = std::min({n, step, size - pos});
    std::memcpy(out, data + pos, k);
    pos += k;
    return static_cast<long long>(k);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  if (size < 2) return 0;
  Body body;
  body.data = data + 2;
  body.size = size - 2;
  body.step = 1 + data[0] % 64;
  std::uint64_t limit = data[1];
  if (auto part = multipart::readFilePart("multipart/form-data; boundary=XyZ", body, "file", limit)) {
    std::string copy(part->size, '\0');
    if (part->readAt(0, copy.data(), copy.size()) != static_cast<long long>(copy.size())) __builtin_trap();
  }
  return 0;
}
