// The 64-bit key of a catalogue text, by which both kinds of index find a third line.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace core {

// Eight bytes at a time, each word mixed in by a multiply, and the bits mixed at the end so
// that the low ones, which pick a slot, depend on every byte.
inline std::uint64_t key_of(std::string_view text) {
  std::uint64_t h = 0x9e3779b97f4a7c15U ^ text.size();
  const auto mix = [&h](std::uint64_t word) {
    h = (h ^ word) * 0xff51afd7ed558ccdU;
    h ^= h >> 29;
  };
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, text.data() + i, 8);
    mix(word);
  }
  if (i < text.size()) {
    std::uint64_t word = 0;
    std::memcpy(&word, text.data() + i, text.size() - i);
    mix(word);
  }
  h ^= h >> 32;
  h *= 0xd6e8feb86659fd93U;
  return h ^ h >> 32;
}

}  // namespace core
