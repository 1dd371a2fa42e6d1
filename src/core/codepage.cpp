// Code page conversions: the catalogue's full names to the console's code page 852, and code
// page 852 to UTF-8 for a UTF-8 terminal.
#include "core/codepage.h"

#include <array>

#include "core/utf8.h"

namespace core {
namespace {

// The accented Hungarian letters öüóőúéáűí ÖÜÓŐÚÉÁŰÍ, in code page 1250 and code page 852.
constexpr std::string_view WINABC =
    "\xF6\xFC\xF3\xF5\xFA\xE9\xE1\xFB\xED\xD6\xDC\xD3\xD5\xDA\xC9\xC1\xDB\xCD";
// Paired with WINABC by position alone: the first entries make 0xF6 become 0x94. A letter added or
// moved in one string must be added or moved at the same place in the other.
constexpr std::string_view DOSABC =
    "\x94\x81\xA2\x8B\xA3\x82\xA0\xFB\xA1\x99\x9A\xE0\x8A\xE9\x90\xB5\xEB\xD6";
// Equal lengths keep DOSABC[k] in range for every k that the table's loop takes from WINABC.
static_assert(WINABC.size() == 18 && DOSABC.size() == 18);

// Every byte looked up once in its input position, so a produced byte is never converted again.
constexpr std::array<char, 256> kTable = [] {
  std::array<char, 256> table{};
  // Each byte stands for itself first, so those outside WINABC pass through unchanged instead of
  // turning into NUL.
  for (std::size_t b = 0; b < table.size(); ++b) table[b] = static_cast<char>(b);
  // The test comes before the decrement, so k runs from 17 down to 0 without the unsigned index
  // wrapping. Were a byte listed twice, its earliest pair would win; the present ones are all
  // different.
  for (std::size_t k = WINABC.size(); k-- > 0;) {
    // The cast keeps the index within 0 to 255: where char is signed, 0xF6 would otherwise be -10.
    table[static_cast<unsigned char>(WINABC[k])] = DOSABC[k];
  }
  return table;
}();

// The UTF-8 form of each byte 0x80 to 0xFF of code page 852; the bytes below are ASCII in both.
constexpr std::array<std::string_view, 128> kUtf8 = {
    "\xC3\x87",     "\xC3\xBC",     "\xC3\xA9",     "\xC3\xA2",     "\xC3\xA4",     "\xC5\xAF",
    "\xC4\x87",     "\xC3\xA7",     "\xC5\x82",     "\xC3\xAB",     "\xC5\x90",     "\xC5\x91",
    "\xC3\xAE",     "\xC5\xB9",     "\xC3\x84",     "\xC4\x86",     "\xC3\x89",     "\xC4\xB9",
    "\xC4\xBA",     "\xC3\xB4",     "\xC3\xB6",     "\xC4\xBD",     "\xC4\xBE",     "\xC5\x9A",
    "\xC5\x9B",     "\xC3\x96",     "\xC3\x9C",     "\xC5\xA4",     "\xC5\xA5",     "\xC5\x81",
    "\xC3\x97",     "\xC4\x8D",     "\xC3\xA1",     "\xC3\xAD",     "\xC3\xB3",     "\xC3\xBA",
    "\xC4\x84",     "\xC4\x85",     "\xC5\xBD",     "\xC5\xBE",     "\xC4\x98",     "\xC4\x99",
    "\xC2\xAC",     "\xC5\xBA",     "\xC4\x8C",     "\xC5\x9F",     "\xC2\xAB",     "\xC2\xBB",
    "\xE2\x96\x91", "\xE2\x96\x92", "\xE2\x96\x93", "\xE2\x94\x82", "\xE2\x94\xA4", "\xC3\x81",
    "\xC3\x82",     "\xC4\x9A",     "\xC5\x9E",     "\xE2\x95\xA3", "\xE2\x95\x91", "\xE2\x95\x97",
    "\xE2\x95\x9D", "\xC5\xBB",     "\xC5\xBC",     "\xE2\x94\x90", "\xE2\x94\x94", "\xE2\x94\xB4",
    "\xE2\x94\xAC", "\xE2\x94\x9C", "\xE2\x94\x80", "\xE2\x94\xBC", "\xC4\x82",     "\xC4\x83",
    "\xE2\x95\x9A", "\xE2\x95\x94", "\xE2\x95\xA9", "\xE2\x95\xA6", "\xE2\x95\xA0", "\xE2\x95\x90",
    "\xE2\x95\xAC", "\xC2\xA4",     "\xC4\x91",     "\xC4\x90",     "\xC4\x8E",     "\xC3\x8B",
    "\xC4\x8F",     "\xC5\x87",     "\xC3\x8D",     "\xC3\x8E",     "\xC4\x9B",     "\xE2\x94\x98",
    "\xE2\x94\x8C", "\xE2\x96\x88", "\xE2\x96\x84", "\xC5\xA2",     "\xC5\xAE",     "\xE2\x96\x80",
    "\xC3\x93",     "\xC3\x9F",     "\xC3\x94",     "\xC5\x83",     "\xC5\x84",     "\xC5\x88",
    "\xC5\xA0",     "\xC5\xA1",     "\xC5\x94",     "\xC3\x9A",     "\xC5\x95",     "\xC5\xB0",
    "\xC3\xBD",     "\xC3\x9D",     "\xC5\xA3",     "\xC2\xB4",     "\xC2\xAD",     "\xCB\x9D",
    "\xCB\x9B",     "\xCB\x87",     "\xCB\x98",     "\xC2\xA7",     "\xC3\xB7",     "\xC2\xB8",
    "\xC2\xB0",     "\xC2\xA8",     "\xCB\x99",     "\xC5\xB1",     "\xC5\x98",     "\xC5\x99",
    "\xE2\x96\xA0", "\xC2\xA0",
};

// The character of each byte 0x80 to 0xFF of code page 1250; U+FFFD where it has none.
constexpr std::array<char16_t, 128> kCp1250 = {
    0x20AC, 0xFFFD, 0x201A, 0xFFFD, 0x201E, 0x2026, 0x2020, 0x2021, 0xFFFD, 0x2030, 0x0160, 0x2039,
    0x015A, 0x0164, 0x017D, 0x0179, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0xFFFD, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, 0x00A0, 0x02C7, 0x02D8, 0x0141,
    0x00A4, 0x0104, 0x00A6, 0x00A7, 0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x0105, 0x015F, 0x00BB,
    0x013D, 0x02DD, 0x013E, 0x017C, 0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E, 0x0110, 0x0143, 0x0147, 0x00D3,
    0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7, 0x010D, 0x00E9, 0x0119, 0x00EB,
    0x011B, 0x00ED, 0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

}  // namespace

// Texts of any length are converted whole by the same table.
std::string WIN2DOS(std::string SW) {
  // A text may pass through here only once. Í (0xCD) becomes 0xD6, which is also the Ö of code
  // page 1250, so a second pass would turn it into 0x99.
  for (char& c : SW) c = kTable[static_cast<unsigned char>(c)];
  return SW;
}

// Earlier contents of `out` stay. `text` must not view `out` itself, since growing the string can
// move its bytes during the loop.
void append_cp852_as_utf8(std::string& out, std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out.push_back(c);
    } else {
      // Byte 0x94 takes entry 20, the two bytes C3 B6 (ö); 0xFF takes the last entry, 127.
      out.append(kUtf8[byte - 0x80]);
    }
  }
}

void append_cp1250_as_utf8(std::string& out, std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // Byte 0xF5 takes entry 117, U+0151 (ő), which append_utf8 then encodes.
    append_utf8(out, byte < 0x80 ? byte : kCp1250[byte - 0x80]);
  }
}

// On false, `out` holds the characters converted before the failure, so callers must check the
// result before using it. An empty text gives true and an empty `out`.
bool utf8_to_cp1250(std::string_view text, std::string& out) {
  out.clear();
  std::size_t pos = 0;
  while (pos < text.size()) {
    char32_t code = 0;
    // Nothing else in the loop moves `pos`, so progress depends on this call.
    if (!next_utf8(text, pos, code)) return false;
    if (code < 0x80) {
      out.push_back(static_cast<char>(code));
      continue;
    }
    // Searches the table in reverse: U+0151 is found at k = 117 and gives 0xF5. U+FFFD is refused
    // explicitly, because it would otherwise match the first undefined entry and come out as 0x81.
    std::size_t k = 0;
    while (k < kCp1250.size() && (kCp1250[k] != code || code == kReplacementCharacter)) ++k;
    // Also reached by U+0080 to U+009F, which are not in the table.
    if (k == kCp1250.size()) return false;
    out.push_back(static_cast<char>(0x80 + k));
  }
  return true;
}

}  // namespace core
