// A digest's bytes in lower-case hexadecimal, as collectors' tools write them; for both systems'
// digests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace platform {

inline std::string digest_hex(std::span<const unsigned char> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(2 * bytes.size());
  for (const unsigned char b : bytes) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 0xF]);
  }
  return out;
}

// zlib's CRC32 value, most significant byte first, as a datafile's crc attribute holds it.
inline std::string crc32_hex(std::uint32_t crc) {
  const unsigned char bytes[] = {
      static_cast<unsigned char>(crc >> 24), static_cast<unsigned char>(crc >> 16),
      static_cast<unsigned char>(crc >> 8), static_cast<unsigned char>(crc)};
  return digest_hex(bytes);
}

}  // namespace platform
