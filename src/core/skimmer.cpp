#include "core/skimmer.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QUERNIX_X86_VECTORS 1
#endif

namespace core {
namespace {

#if defined(QUERNIX_X86_VECTORS)

// The counting loops keep a byte-wide count of marks per lane and fold it into 64-bit sums
// before a lane could pass 255. The test for a line end after the text is a signed "less than":
// one instruction that lets through the other control bytes and those from 128 up besides CR
// and LF (and Ctrl-Z, where the scout needs it), which the closer look sorts out.

// Below these, a byte after the text may end its line: CR and LF for the counting search, and
// Ctrl-Z as well for the scout, which must not pass a text that the end of the data ends.
constexpr char kBelowSkim = 16;
constexpr char kBelowScout = kCtrlZ + 1;

// What the AVX2 loop compares against, each byte repeated across a vector.
struct Avx2Bytes {
  __m256i cr, lf, ctrl_z, first, last, below;
};

#define QUERNIX_AVX2 __attribute__((target("avx2"), always_inline)) inline

// Pins v to a register, out of the optimizer's sight. GCC would load a vector used twice twice
// (loads are what these loops run short of first), and would turn a signed "less than" a
// constant into a min and a compare.
#define QUERNIX_IN_REGISTER(v) __asm__("" : "+x"(v))

// The step at `at` needs a closer look where a lane is set.
QUERNIX_AVX2 __m256i avx2_stops(const Avx2Bytes& b, const char* at, std::size_t n) {
  __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  QUERNIX_IN_REGISTER(x);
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

QUERNIX_AVX2 Avx2Bytes avx2_bytes(std::string_view s, char below) {
  Avx2Bytes b{_mm256_set1_epi8('\r'),      _mm256_set1_epi8('\n'),     _mm256_set1_epi8(kCtrlZ),
              _mm256_set1_epi8(s.front()), _mm256_set1_epi8(s.back()), _mm256_set1_epi8(below)};
  QUERNIX_IN_REGISTER(b.below);
  return b;
}

QUERNIX_AVX2 bool any(__m256i v) { return _mm256_testz_si256(v, v) == 0; }

// Adds the marks of each step to byte-wide counts, which go into the 64-bit sums before a lane
// could pass 255, and at the end into marks.
class Avx2Tally {
 public:
  QUERNIX_AVX2 Avx2Tally() : sums_(_mm256_setzero_si256()), counts_(_mm256_setzero_si256()) {}
  QUERNIX_AVX2 void add(__m256i lanes) {
    counts_ = _mm256_sub_epi8(counts_, lanes);
    if (++steps_ == 255) fold();
  }
  // A round of four steps, with one test of the limit.
  QUERNIX_AVX2 void add(__m256i a, __m256i b, __m256i c, __m256i d) {
    counts_ = _mm256_sub_epi8(_mm256_sub_epi8(counts_, a), b);
    counts_ = _mm256_sub_epi8(_mm256_sub_epi8(counts_, c), d);
    steps_ += 4;
    if (steps_ > 251) fold();
  }
  QUERNIX_AVX2 void into(std::uint64_t& marks) {
    fold();
    alignas(32) std::uint64_t lanes[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), sums_);
    marks += lanes[0] + lanes[1] + lanes[2] + lanes[3];
  }

 private:
  QUERNIX_AVX2 void fold() {
    sums_ = _mm256_add_epi64(sums_, _mm256_sad_epu8(counts_, _mm256_setzero_si256()));
    counts_ = _mm256_setzero_si256();
    steps_ = 0;
  }

  __m256i sums_;
  __m256i counts_;
  unsigned steps_ = 0;
};

#undef QUERNIX_AVX2

__attribute__((target("avx2"))) std::size_t scout_avx2(const char* p, std::size_t pos,
                                                       std::size_t end, std::string_view s) {
  const std::size_t n = s.size();
  const Avx2Bytes b = avx2_bytes(s, kBelowScout);
  // Four steps a round while all are clear, so that one test serves 128 bytes.
  while (pos + 128 + n <= end) {
    const char* const at = p + pos;
    if (any(_mm256_or_si256(
            _mm256_or_si256(avx2_stops(b, at, n), avx2_stops(b, at + 32, n)),
            _mm256_or_si256(avx2_stops(b, at + 64, n), avx2_stops(b, at + 96, n))))) {
      break;
    }
    pos += 128;
  }
  while (pos + 32 + n <= end && !any(avx2_stops(b, p + pos, n))) pos += 32;
  return pos;
}

__attribute__((target("avx2"))) std::size_t count_avx2(const char* p, std::size_t pos,
                                                       std::size_t limit, std::uint64_t& marks) {
  const Avx2Bytes b = avx2_bytes(" ", kBelowSkim);
  Avx2Tally tally;
  while (pos + 128 <= limit) {
    const char* const at = p + pos;
    const __m256i x0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i x1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32));
    const __m256i x2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 64));
    const __m256i x3 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 96));
    if (any(_mm256_or_si256(
            _mm256_or_si256(_mm256_cmpeq_epi8(x0, b.ctrl_z), _mm256_cmpeq_epi8(x1, b.ctrl_z)),
            _mm256_or_si256(_mm256_cmpeq_epi8(x2, b.ctrl_z), _mm256_cmpeq_epi8(x3, b.ctrl_z))))) {
      break;
    }
    tally.add(avx2_marks(b, at), avx2_marks(b, at + 32), avx2_marks(b, at + 64),
              avx2_marks(b, at + 96));
    pos += 128;
  }
  while (pos + 32 <= limit) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + pos));
    if (any(_mm256_cmpeq_epi8(x, b.ctrl_z))) break;
    tally.add(avx2_marks(b, p + pos));
    pos += 32;
  }
  tally.into(marks);
  return pos;
}

__attribute__((target("avx2"))) std::size_t skim_avx2(const char* p, std::size_t pos,
                                                      std::size_t end, std::string_view s,
                                                      std::uint64_t& marks) {
  const std::size_t n = s.size();
  const Avx2Bytes b = avx2_bytes(s, kBelowSkim);
  Avx2Tally tally;
  // Four steps a round while all are clear, so that one test serves 128 bytes.
  while (pos + 128 + n <= end) {
    const char* const at = p + pos;
    if (any(_mm256_or_si256(
            _mm256_or_si256(avx2_stops(b, at, n), avx2_stops(b, at + 32, n)),
            _mm256_or_si256(avx2_stops(b, at + 64, n), avx2_stops(b, at + 96, n))))) {
      break;
    }
    tally.add(avx2_marks(b, at), avx2_marks(b, at + 32), avx2_marks(b, at + 64),
              avx2_marks(b, at + 96));
    pos += 128;
  }
  // Then single steps, at most three past a round that stopped or the end of the rounds.
  while (pos + 32 + n <= end && !any(avx2_stops(b, p + pos, n))) {
    tally.add(avx2_marks(b, p + pos));
    pos += 32;
  }
  tally.into(marks);
  return pos;
}

// The same for SSE2, one step at a time: at 16 bytes a step, a round of several gains nothing.
struct Sse2Bytes {
  __m128i cr, lf, ctrl_z, first, last, below;
};

#define QUERNIX_SSE2 __attribute__((target("sse2"), always_inline)) inline

QUERNIX_SSE2 Sse2Bytes sse2_bytes(std::string_view s, char below) {
  Sse2Bytes b{_mm_set1_epi8('\r'),      _mm_set1_epi8('\n'),     _mm_set1_epi8(kCtrlZ),
              _mm_set1_epi8(s.front()), _mm_set1_epi8(s.back()), _mm_set1_epi8(below)};
  QUERNIX_IN_REGISTER(b.below);
  return b;
}

QUERNIX_SSE2 bool sse2_stops(const Sse2Bytes& b, const char* at, std::size_t n) {
  __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  QUERNIX_IN_REGISTER(x);
  const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + n - 1));
  const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + n));
  const __m128i wanted =
      _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(x, b.first), _mm_cmpeq_epi8(l, b.last)),
                    _mm_cmpgt_epi8(b.below, e));
  return _mm_movemask_epi8(_mm_or_si128(wanted, _mm_cmpeq_epi8(x, b.ctrl_z))) != 0;
}

QUERNIX_SSE2 __m128i sse2_marks(const Sse2Bytes& b, const char* at) {
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1));
  return _mm_or_si128(_mm_cmpeq_epi8(x, b.cr), _mm_cmpeq_epi8(y, b.lf));
}

// Adds the byte-wide counts into the 64-bit sums every 255 steps, and at the end into marks.
class Sse2Tally {
 public:
  QUERNIX_SSE2 Sse2Tally() : sums_(_mm_setzero_si128()), counts_(_mm_setzero_si128()) {}
  QUERNIX_SSE2 void add(__m128i lanes) {
    counts_ = _mm_sub_epi8(counts_, lanes);
    if (++steps_ == 255) fold();
  }
  QUERNIX_SSE2 void fold() {
    sums_ = _mm_add_epi64(sums_, _mm_sad_epu8(counts_, _mm_setzero_si128()));
    counts_ = _mm_setzero_si128();
    steps_ = 0;
  }
  QUERNIX_SSE2 void into(std::uint64_t& marks) {
    fold();
    alignas(16) std::uint64_t lanes[2];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), sums_);
    marks += lanes[0] + lanes[1];
  }

 private:
  __m128i sums_;
  __m128i counts_;
  unsigned steps_ = 0;
};

#undef QUERNIX_SSE2

__attribute__((target("sse2"))) std::size_t scout_sse2(const char* p, std::size_t pos,
                                                       std::size_t end, std::string_view s) {
  const std::size_t n = s.size();
  const Sse2Bytes b = sse2_bytes(s, kBelowScout);
  while (pos + 16 + n <= end && !sse2_stops(b, p + pos, n)) pos += 16;
  return pos;
}

__attribute__((target("sse2"))) std::size_t count_sse2(const char* p, std::size_t pos,
                                                       std::size_t limit, std::uint64_t& marks) {
  const Sse2Bytes b = sse2_bytes(" ", kBelowSkim);
  Sse2Tally tally;
  while (pos + 16 <= limit) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + pos));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(x, b.ctrl_z)) != 0) break;
    tally.add(sse2_marks(b, p + pos));
    pos += 16;
  }
  tally.into(marks);
  return pos;
}

__attribute__((target("sse2"))) std::size_t skim_sse2(const char* p, std::size_t pos,
                                                      std::size_t end, std::string_view s,
                                                      std::uint64_t& marks) {
  const std::size_t n = s.size();
  const Sse2Bytes b = sse2_bytes(s, kBelowSkim);
  Sse2Tally tally;
  while (pos + 16 + n <= end && !sse2_stops(b, p + pos, n)) {
    tally.add(sse2_marks(b, p + pos));
    pos += 16;
  }
  tally.into(marks);
  return pos;
}

#undef QUERNIX_IN_REGISTER

#endif

}  // namespace

std::span<const Skimmer> skimmers() {
#if defined(QUERNIX_X86_VECTORS)
  static constexpr Skimmer kAll[] = {{"avx2", 32, scout_avx2, skim_avx2, count_avx2},
                                     {"sse2", 16, scout_sse2, skim_sse2, count_sse2}};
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

}  // namespace core
