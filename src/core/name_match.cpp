#include "core/name_match.h"

#include <algorithm>
#include <array>
#include <string>

#include "core/codepage.h"
#include "core/utf8.h"

namespace core {
namespace {

// Each byte of code page 1250 to its small letter: A-Z; the upper-case letters among 0x8A-0xBC
// paired one by one (Š Ś Ť Ž Ź Ł Ą Ş Ż Ľ); 0xC0-0xDE to 0xE0-0xFE but for the sign × (0xD7),
// whose place among the small letters ÷ holds. ß, µ and the rest have no other case here.
constexpr std::array<unsigned char, 256> kLower = [] {
  std::array<unsigned char, 256> lower{};
  for (std::size_t b = 0; b < lower.size(); ++b) lower[b] = static_cast<unsigned char>(b);
  for (std::size_t b = 'A'; b <= 'Z'; ++b) lower[b] = static_cast<unsigned char>(b + 0x20);
  constexpr std::array<std::array<unsigned char, 2>, 10> kPairs = {{{0x8A, 0x9A},
                                                                    {0x8C, 0x9C},
                                                                    {0x8D, 0x9D},
                                                                    {0x8E, 0x9E},
                                                                    {0x8F, 0x9F},
                                                                    {0xA3, 0xB3},
                                                                    {0xA5, 0xB9},
                                                                    {0xAA, 0xBA},
                                                                    {0xAF, 0xBF},
                                                                    {0xBC, 0xBE}}};
  for (const auto& [upper, small] : kPairs) lower[upper] = small;
  for (std::size_t b = 0xC0; b <= 0xDE; ++b) {
    if (b != 0xD7) lower[b] = static_cast<unsigned char>(b + 0x20);
  }
  return lower;
}();

bool same_ignoring_case(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    return kLower[static_cast<unsigned char>(x)] == kLower[static_cast<unsigned char>(y)];
  });
}

bool is_ascii(std::string_view text) {
  return std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

bool names_agree(std::string_view file_name, std::string_view record_line) {
  // ASCII is the same text in UTF-8 and in code page 1250; a name that is not UTF-8 stands for
  // its bytes.
  if (is_ascii(file_name) || !is_valid_utf8(file_name)) {
    return same_ignoring_case(file_name, record_line);
  }
  // Compared in code page 1250, where every character of the line has one byte: a name that the
  // code page cannot hold names no record. The undefined bytes are never produced.
  std::string in_1250;
  return utf8_to_cp1250(file_name, in_1250) && same_ignoring_case(in_1250, record_line);
}

}  // namespace core
