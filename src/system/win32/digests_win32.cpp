// The digests on Windows: zlib's crc32, BCrypt's MD5 and SHA-1 (bcrypt.dll, a system DLL).
// clang-format off
#include <windows.h>
#include <bcrypt.h>
// clang-format on

#include <array>
#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/digests.h"
#include "system/digest_hex.h"
#include "system/three_digests.h"

namespace platform {
namespace {

void ok(NTSTATUS status) {
  if (status < 0) throw std::runtime_error("a BCrypt digest failed");
}

// One algorithm, opened once; a reusable hash object, so that each file costs no open.
class Digest {
 public:
  explicit Digest(LPCWSTR algorithm) {
    ok(BCryptOpenAlgorithmProvider(&algorithm_, algorithm, nullptr, BCRYPT_HASH_REUSABLE_FLAG));
    DWORD size = 0;
    ULONG got = 0;
    ok(BCryptGetProperty(algorithm_, BCRYPT_HASH_LENGTH, reinterpret_cast<PUCHAR>(&size),
                         sizeof size, &got, 0));
    value_.resize(size);
    ok(BCryptCreateHash(algorithm_, &hash_, nullptr, 0, nullptr, 0, BCRYPT_HASH_REUSABLE_FLAG));
  }
  ~Digest() {
    if (hash_) BCryptDestroyHash(hash_);
    if (algorithm_) BCryptCloseAlgorithmProvider(algorithm_, 0);
  }
  Digest(const Digest&) = delete;
  Digest& operator=(const Digest&) = delete;

  // A reusable hash starts afresh after each finish; a start without one finishes the old one.
  void start() {
    if (fed_) finish();
  }
  void feed(std::span<const char> bytes) {
    fed_ = true;
    // BCryptHashData takes a ULONG count: a buffer's worth at a time is far below it.
    ok(BCryptHashData(hash_, reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data())),
                      static_cast<ULONG>(bytes.size()), 0));
  }
  std::string finish() {
    ok(BCryptFinishHash(hash_, value_.data(), static_cast<ULONG>(value_.size()), 0));
    fed_ = false;
    return digest_hex(value_);
  }

 private:
  BCRYPT_ALG_HANDLE algorithm_ = nullptr;
  BCRYPT_HASH_HANDLE hash_ = nullptr;
  std::vector<unsigned char> value_;
  bool fed_ = false;
};

}  // namespace

std::unique_ptr<Hasher> make_hasher() {
  return std::make_unique<ThreeDigests<Digest>>(BCRYPT_MD5_ALGORITHM, BCRYPT_SHA1_ALGORITHM);
}

}  // namespace platform
