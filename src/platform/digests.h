// The checksums of a whole file that collectors verify by: CRC32, MD5 and SHA-1, each in
// lower-case hexadecimal. Taken from well-kept libraries, never written here: zlib's crc32 on
// both systems, the digests from the system's crypto (OpenSSL's EVP on POSIX,
// digests_posix.cpp; BCrypt on Windows, digests_win32.cpp).
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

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

enum class Wait { No, Yes };

// Whole files' digests computed beside the caller: on worker threads where the build has them
// (POSIX), else at once (Windows). The digests come back in the order the files were put.
class DigestWork {
 public:
  virtual ~DigestWork() = default;
  virtual void put(std::vector<char> bytes) = 0;
  // The digests of the oldest file put and not yet taken: nothing while they are not ready and
  // `wait` is No. Only after a put.
  virtual std::optional<Digests> take(Wait wait) = 0;
  // How many files may be in hand at once before the caller should wait.
  virtual std::size_t width() const = 0;
};

std::unique_ptr<DigestWork> make_digest_work();

}  // namespace platform
