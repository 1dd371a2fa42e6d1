// Full names in the catalogue use code page 1250; the console shows code page 852.
#include <array>

#include "quernix.h"

namespace quernix {
namespace {

// The accented Hungarian letters öüóőúéáűí ÖÜÓŐÚÉÁŰÍ, in code page 1250 and code page 852.
constexpr std::string_view WINABC =
    "\xF6\xFC\xF3\xF5\xFA\xE9\xE1\xFB\xED\xD6\xDC\xD3\xD5\xDA\xC9\xC1\xDB\xCD";
constexpr std::string_view DOSABC =
    "\x94\x81\xA2\x8B\xA3\x82\xA0\xFB\xA1\x99\x9A\xE0\x8A\xE9\x90\xB5\xEB\xD6";
static_assert(WINABC.size() == 18 && DOSABC.size() == 18);

// Every byte looked up once in its input position, so a produced byte is never converted again.
constexpr std::array<char, 256> kTable = [] {
  std::array<char, 256> table{};
  for (std::size_t b = 0; b < table.size(); ++b) table[b] = static_cast<char>(b);
  for (std::size_t k = WINABC.size(); k-- > 0;) {
    table[static_cast<unsigned char>(WINABC[k])] = DOSABC[k];
  }
  return table;
}();

}  // namespace

// Texts of any length are converted whole by the same table.
std::string WIN2DOS(std::string SW) {
  for (char& c : SW) c = kTable[static_cast<unsigned char>(c)];
  return SW;
}

}  // namespace quernix
