// The three digests of one stream that --hashes gives, alike on both systems: zlib's CRC32 beside
// MD5 and SHA-1 from the system's crypto. `Digest` is the system's (start, feed, finish into
// lower-case hexadecimal), made from the name the system gives each algorithm.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <span>

#include "platform/digests.h"
#include "system/digest_hex.h"

namespace platform {

template <typename Digest>
class ThreeDigests final : public Hasher {
 public:
  template <typename Name>
  ThreeDigests(Name md5, Name sha1) : md5_(md5), sha1_(sha1) {}

  void start() override {
    crc_ = crc32_z(0, nullptr, 0);
    md5_.start();
    sha1_.start();
  }
  void feed(std::span<const char> bytes) override {
    crc_ = crc32_z(crc_, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size());
    md5_.feed(bytes);
    sha1_.feed(bytes);
  }
  Digests finish() override {
    return {crc32_hex(static_cast<std::uint32_t>(crc_)), md5_.finish(), sha1_.finish()};
  }

 private:
  uLong crc_ = 0;
  Digest md5_;
  Digest sha1_;
};

}  // namespace platform
