// The sum of a run of bytes, each taken as a value from 0 to 255: the raw CRC's inner loop.
#pragma once

#include <cstdint>
#include <span>

namespace core {

// One way of summing: `sum` adds every byte of its span, whatever its length or alignment.
struct ByteSummer {
  const char* name;
  std::uint64_t (*sum)(std::span<const char> bytes);
};

// The ways this processor can run, widest first; the plain loop always last.
std::span<const ByteSummer> byte_summers();

// The sum by the widest of them.
inline std::uint64_t sum_of(std::span<const char> bytes) {
  static const auto widest = byte_summers().front().sum;
  return widest(bytes);
}

}  // namespace core
