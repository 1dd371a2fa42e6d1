// The checksums of a whole file that collectors verify by: CRC32, MD5 and SHA-1, each in
// lower-case hexadecimal. Taken from well-kept libraries, never written here: zlib's crc32 on
// both systems, the digests from the system's crypto (OpenSSL's EVP on POSIX,
// digests_posix.cpp; BCrypt on Windows, digests_win32.cpp).
#pragma once

#include <memory>
#include <span>
#include <string>

namespace platform {

struct Digests {
  std::string crc32;  // 8 hex digits
  std::string md5;    // 32
  std::string sha1;   // 40
  bool operator==(const Digests&) const = default;
};

// One file's bytes fed in order, as they are read; one hasher serves file after file.
class Hasher {
 public:
  virtual ~Hasher() = default;
  // Begins a new file, forgetting whatever was fed before.
  virtual void start() = 0;
  virtual void feed(std::span<const char> bytes) = 0;
  // The digests of everything fed since start().
  virtual Digests finish() = 0;
};

std::unique_ptr<Hasher> make_hasher();

}  // namespace platform
