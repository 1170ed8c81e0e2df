// SHA-256 (FIPS 180-4), fed a piece at a time: the name an uploaded archive
// is kept by.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

class Sha256 {
 public:
  Sha256();
  void add(const void* data, std::size_t n);
  // The digest as 64 lower-case hex digits; the object is spent after it.
  std::string hex();

 private:
  void blocks(const unsigned char* p, std::size_t n);
  std::array<std::uint32_t, 8> h_;
  unsigned char buf_[64];
  std::size_t used_ = 0;
  std::uint64_t length_ = 0;
};
