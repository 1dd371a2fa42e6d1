// Finds the bytes that end a line of text or the data: CR, LF and Ctrl-Z.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace textio {

inline constexpr char kCtrlZ = 26;

// Bit i is set when p[i] is CR, LF or Ctrl-Z, for the n <= 64 bytes at p.
// A catalogue is mostly short lines: classifying 64 bytes at a time and then stepping from one
// set bit to the next costs far less than looking at each byte once per line.
inline std::uint64_t line_end_mask(const char* p, std::size_t n) {
#if defined(__SSE2__)
  if (n == 64) {
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i ctrl_z = _mm_set1_epi8(kCtrlZ);
    std::uint64_t mask = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
      const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)),
                                       _mm_cmpeq_epi8(v, ctrl_z));
      mask |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(hit)) & 0xFFFFu)
              << (16 * i);
    }
    return mask;
  }
#endif
  std::uint64_t mask = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const char c = p[i];
    if (c == '\n' || c == '\r' || c == kCtrlZ) mask |= std::uint64_t{1} << i;
  }
  return mask;
}

}  // namespace textio
