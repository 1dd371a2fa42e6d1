// The digests on POSIX: zlib's crc32, OpenSSL's EVP for MD5 and SHA-1.
#include <openssl/evp.h>

#include <array>
#include <memory>
#include <stdexcept>

#include "platform/digests.h"
#include "system/digest_hex.h"
#include "system/three_digests.h"

namespace platform {
namespace {

struct MdFree {
  void operator()(EVP_MD* md) const { EVP_MD_free(md); }
};
struct CtxFree {
  void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

// One algorithm, fetched once (the fetch is the slow part of OpenSSL 3) and its context reused.
class Digest {
 public:
  explicit Digest(const char* name)
      : md_(EVP_MD_fetch(nullptr, name, nullptr)), ctx_(EVP_MD_CTX_new()) {
    if (!md_ || !ctx_) throw std::runtime_error(std::string("OpenSSL has no ") + name);
  }
  void start() { ok(EVP_DigestInit_ex2(ctx_.get(), md_.get(), nullptr)); }
  void feed(std::span<const char> bytes) {
    ok(EVP_DigestUpdate(ctx_.get(), bytes.data(), bytes.size()));
  }
  std::string finish() {
    std::array<unsigned char, EVP_MAX_MD_SIZE> value{};
    unsigned int n = 0;
    ok(EVP_DigestFinal_ex(ctx_.get(), value.data(), &n));
    return digest_hex(std::span<const unsigned char>(value.data(), n));
  }

 private:
  static void ok(int result) {
    if (result != 1) throw std::runtime_error("an OpenSSL digest failed");
  }
  std::unique_ptr<EVP_MD, MdFree> md_;
  std::unique_ptr<EVP_MD_CTX, CtxFree> ctx_;
};

}  // namespace

std::unique_ptr<Hasher> make_hasher() {
  return std::make_unique<ThreeDigests<Digest>>("MD5", "SHA1");
}

}  // namespace platform
