#include "lineseek.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QUERNIX_X86_VECTORS 1
#endif

namespace platform {
namespace {

#if defined(QUERNIX_X86_VECTORS)

// Each loop keeps a byte-wide count of marks per lane and folds it into 64-bit sums before a
// lane could pass 255. The test for a line end after the text is a signed "less than 16": one
// instruction that lets through the other control bytes and those from 128 up besides CR and
// LF, which the closer look sorts out.

// What the AVX2 loop compares against, each byte repeated across a vector.
struct Avx2Bytes {
  __m256i cr, lf, ctrl_z, first, last, below;
};

#define QUERNIX_AVX2 __attribute__((target("avx2"), always_inline)) inline

// The step at `at` needs a closer look where a lane is set.
QUERNIX_AVX2 __m256i avx2_stops(const Avx2Bytes& b, const char* at, std::size_t n) {
  const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  const __m256i l = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + n - 1));
  const __m256i e = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + n));
  const __m256i wanted = _mm256_and_si256(
      _mm256_and_si256(_mm256_cmpeq_epi8(x, b.first), _mm256_cmpeq_epi8(l, b.last)),
      _mm256_cmpgt_epi8(b.below, e));
  return _mm256_or_si256(wanted, _mm256_cmpeq_epi8(x, b.ctrl_z));
}

// All ones in the lanes of the bytes that mark a line end.
QUERNIX_AVX2 __m256i avx2_marks(const Avx2Bytes& b, const char* at) {
  const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 1));
  return _mm256_or_si256(_mm256_cmpeq_epi8(x, b.cr), _mm256_cmpeq_epi8(y, b.lf));
}

#undef QUERNIX_AVX2

__attribute__((target("avx2"))) std::size_t skim_avx2(const char* p, std::size_t pos,
                                                      std::size_t end, std::string_view s,
                                                      std::uint64_t& marks) {
  const std::size_t n = s.size();
  const Avx2Bytes b{_mm256_set1_epi8('\r'),     _mm256_set1_epi8('\n'),
                    _mm256_set1_epi8(kCtrlZ),   _mm256_set1_epi8(s.front()),
                    _mm256_set1_epi8(s.back()), _mm256_set1_epi8(16)};
  const __m256i zero = _mm256_setzero_si256();
  __m256i sums = zero;
  __m256i counts = zero;
  unsigned rounds = 0;
  // Four steps a round while all are clear, so that one test serves 128 bytes; a round adds at
  // most 4 to a lane.
  while (pos + 128 + n <= end) {
    const char* const at = p + pos;
    const __m256i stop =
        _mm256_or_si256(_mm256_or_si256(avx2_stops(b, at, n), avx2_stops(b, at + 32, n)),
                        _mm256_or_si256(avx2_stops(b, at + 64, n), avx2_stops(b, at + 96, n)));
    if (_mm256_testz_si256(stop, stop) == 0) break;
    counts = _mm256_sub_epi8(_mm256_sub_epi8(counts, avx2_marks(b, at)), avx2_marks(b, at + 32));
    counts =
        _mm256_sub_epi8(_mm256_sub_epi8(counts, avx2_marks(b, at + 64)), avx2_marks(b, at + 96));
    pos += 128;
    if (++rounds == 63) {
      sums = _mm256_add_epi64(sums, _mm256_sad_epu8(counts, zero));
      counts = zero;
      rounds = 0;
    }
  }
  // Then single steps, at most three past a round that stopped or the end of the rounds.
  while (pos + 32 + n <= end) {
    const __m256i stop = avx2_stops(b, p + pos, n);
    if (_mm256_testz_si256(stop, stop) == 0) break;
    counts = _mm256_sub_epi8(counts, avx2_marks(b, p + pos));
    pos += 32;
  }
  sums = _mm256_add_epi64(sums, _mm256_sad_epu8(counts, zero));
  alignas(32) std::uint64_t lanes[4];
  _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), sums);
  marks += lanes[0] + lanes[1] + lanes[2] + lanes[3];
  return pos;
}

__attribute__((target("sse2"))) std::size_t skim_sse2(const char* p, std::size_t pos,
                                                      std::size_t end, std::string_view s,
                                                      std::uint64_t& marks) {
  const std::size_t n = s.size();
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i ctrl_z = _mm_set1_epi8(kCtrlZ);
  const __m128i first = _mm_set1_epi8(s.front());
  const __m128i last = _mm_set1_epi8(s.back());
  const __m128i below = _mm_set1_epi8(16);
  const __m128i zero = _mm_setzero_si128();
  __m128i sums = zero;
  __m128i counts = zero;
  unsigned steps = 0;
  while (pos + 16 + n <= end) {
    const char* const at = p + pos;
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + n - 1));
    const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + n));
    const __m128i wanted = _mm_and_si128(
        _mm_and_si128(_mm_cmpeq_epi8(x, first), _mm_cmpeq_epi8(l, last)), _mm_cmpgt_epi8(below, e));
    if (_mm_movemask_epi8(_mm_or_si128(wanted, _mm_cmpeq_epi8(x, ctrl_z))) != 0) break;
    const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1));
    counts = _mm_sub_epi8(counts, _mm_or_si128(_mm_cmpeq_epi8(x, cr), _mm_cmpeq_epi8(y, lf)));
    pos += 16;
    if (++steps == 255) {
      sums = _mm_add_epi64(sums, _mm_sad_epu8(counts, zero));
      counts = zero;
      steps = 0;
    }
  }
  sums = _mm_add_epi64(sums, _mm_sad_epu8(counts, zero));
  alignas(16) std::uint64_t lanes[2];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), sums);
  marks += lanes[0] + lanes[1];
  return pos;
}

#endif

}  // namespace

std::span<const Skimmer> skimmers() {
#if defined(QUERNIX_X86_VECTORS)
  static constexpr Skimmer kAll[] = {{"avx2", 32, skim_avx2}, {"sse2", 16, skim_sse2}};
  // Checked once: the processor does not change while the program runs.
  static const std::span<const Skimmer> available = [] {
    __builtin_cpu_init();
    std::span<const Skimmer> all(kAll);
    if (__builtin_cpu_supports("avx2")) return all;
    if (__builtin_cpu_supports("sse2")) return all.subspan(1);
    return all.subspan(2);
  }();
  return available;
#else
  return {};
#endif
}

}  // namespace platform
