// Finds the bytes that end lines of text: 64 bytes at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace textio {

inline constexpr char kCtrlZ = 26;

// Bit i is set when p[i] == c, for the n <= 64 bytes at p.
// A catalogue is mostly short lines: classifying 64 bytes at a time and then stepping from one
// set bit to the next costs far less than looking at each byte once per line.
inline std::uint64_t byte_mask(const char* p, std::size_t n, char c) {
#if defined(__SSE2__)
  if (n == 64) {
    const __m128i wanted = _mm_set1_epi8(c);
    std::uint64_t mask = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
      mask |= static_cast<std::uint64_t>(
                  static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, wanted))) & 0xFFFFu)
              << (16 * i);
    }
    return mask;
  }
#endif
  std::uint64_t mask = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (p[i] == c) mask |= std::uint64_t{1} << i;
  }
  return mask;
}

}  // namespace textio
