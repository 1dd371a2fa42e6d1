/*
 * Adds up bytes as unsigned values with AVX2, SSE2 or a plain loop, and finds out at run time
 * which of these the processor can run. The vector versions take four registers' worth a round,
 * then one register at a time, and leave the remainder to the plain loop, so all three give the
 * same sum. sum_of in the header takes the front entry of the list returned here and keeps it.
 */
#include "core/byte_sum.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QUERNIX_X86_VECTORS 1
#endif

namespace core {
namespace {

std::uint64_t sum_plain(std::span<const char> bytes) {
  std::uint64_t sum = 0;
  // char may be signed: without the cast a byte of 0xFF would count as -1, not 255.
  for (const char c : bytes) sum += static_cast<unsigned char>(c);
  return sum;
}

#if defined(QUERNIX_X86_VECTORS)

// psadbw against zero sums each group of eight bytes into a 64-bit lane at once, so nothing
// narrower ever has to be widened or folded before it could overflow. Four sums side by side
// keep the loads, not the adds, the limit.

__attribute__((target("avx2"), always_inline)) inline __m256i sad_avx2(const char* at) {
  return _mm256_sad_epu8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)),
                         _mm256_setzero_si256());
}

__attribute__((target("sse2"), always_inline)) inline __m128i sad_sse2(const char* at) {
  return _mm_sad_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), _mm_setzero_si128());
}

__attribute__((target("avx2"))) std::uint64_t sum_avx2(std::span<const char> bytes) {
  const char* p = bytes.data();
  std::size_t n = bytes.size();
  const __m256i zero = _mm256_setzero_si256();
  __m256i s0 = zero;
  __m256i s1 = zero;
  __m256i s2 = zero;
  __m256i s3 = zero;
  for (; n >= 128; p += 128, n -= 128) {
    s0 = _mm256_add_epi64(s0, sad_avx2(p));
    s1 = _mm256_add_epi64(s1, sad_avx2(p + 32));
    s2 = _mm256_add_epi64(s2, sad_avx2(p + 64));
    s3 = _mm256_add_epi64(s3, sad_avx2(p + 96));
  }
  // Of 200 bytes, the loop above takes 128, this one 64, and sum_plain the last 8.
  for (; n >= 32; p += 32, n -= 32) s0 = _mm256_add_epi64(s0, sad_avx2(p));
  const __m256i all = _mm256_add_epi64(_mm256_add_epi64(s0, s1), _mm256_add_epi64(s2, s3));
  // The aligned store below faults on an address that is not a multiple of 32.
  alignas(32) std::uint64_t lanes[4];
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), all);
  return lanes[0] + lanes[1] + lanes[2] + lanes[3] + sum_plain({p, n});
}

// The same scheme with 16-byte registers: 100 bytes split into 64, 32 and 4.
__attribute__((target("sse2"))) std::uint64_t sum_sse2(std::span<const char> bytes) {
  const char* p = bytes.data();
  std::size_t n = bytes.size();
  const __m128i zero = _mm_setzero_si128();
  __m128i s0 = zero;
  __m128i s1 = zero;
  __m128i s2 = zero;
  __m128i s3 = zero;
  for (; n >= 64; p += 64, n -= 64) {
    s0 = _mm_add_epi64(s0, sad_sse2(p));
    s1 = _mm_add_epi64(s1, sad_sse2(p + 16));
    s2 = _mm_add_epi64(s2, sad_sse2(p + 32));
    s3 = _mm_add_epi64(s3, sad_sse2(p + 48));
  }
  for (; n >= 16; p += 16, n -= 16) s0 = _mm_add_epi64(s0, sad_sse2(p));
  const __m128i all = _mm_add_epi64(_mm_add_epi64(s0, s1), _mm_add_epi64(s2, s3));
  alignas(16) std::uint64_t lanes[2];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), all);
  return lanes[0] + lanes[1] + sum_plain({p, n});
}

#endif

}  // namespace

std::span<const ByteSummer> byte_summers() {
#if defined(QUERNIX_X86_VECTORS)
  // The order matters: the selection below drops entries from the front, so whatever follows an
  // entry must run wherever that entry does.
  static constexpr ByteSummer kAll[] = {
      {"avx2", sum_avx2}, {"sse2", sum_sse2}, {"plain", sum_plain}};
  // Checked once: the processor does not change while the program runs.
  static const std::span<const ByteSummer> available = [] {
    __builtin_cpu_init();
    const std::span<const ByteSummer> all(kAll);
    if (__builtin_cpu_supports("avx2")) return all;
    if (__builtin_cpu_supports("sse2")) return all.subspan(1);
    return all.subspan(2);
  }();
  return available;
#else
  static constexpr ByteSummer kPlain[] = {{"plain", sum_plain}};
  return kPlain;
#endif
}

}  // namespace core
