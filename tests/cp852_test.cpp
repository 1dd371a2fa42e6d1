/*
 * Checks the conversion of code page 852 text to UTF-8 through a small helper: ASCII must stay as
 * it is, and each high byte must become a character of its own.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "codepage.h"

namespace {

// Gives the appended text as a value, so calls can stand inside an expectation.
std::string utf8(std::string_view cp852) {
  std::string out;
  quernix::append_cp852_as_utf8(out, cp852);
  return out;
}

TEST(Cp852, AsciiStaysAndTheHungarianLettersBecomeUtf8) {
  EXPECT_EQ(utf8(std::string("\x00\x1A\r\nA~\x7F", 7)), std::string("\x00\x1A\r\nA~\x7F", 7));
  // m\x82g ... adatb\xA0zisban: the program's own accented letters.
  EXPECT_EQ(utf8("m\x82g adatb\xA0zisban"), "m\xC3\xA9g adatb\xC3\xA1zisban");
  // The 18 letters WIN2DOS produces: öüóőúéáűí ÖÜÓŐÚÉÁŰÍ.
  EXPECT_EQ(utf8("\x94\x81\xA2\x8B\xA3\x82\xA0\xFB\xA1\x99\x9A\xE0\x8A\xE9\x90\xB5\xEB\xD6"),
            "\xC3\xB6\xC3\xBC\xC3\xB3\xC5\x91\xC3\xBA\xC3\xA9\xC3\xA1\xC5\xB1\xC3\xAD"
            "\xC3\x96\xC3\x9C\xC3\x93\xC5\x90\xC3\x9A\xC3\x89\xC3\x81\xC5\xB0\xC3\x8D");
  EXPECT_EQ(utf8("\xB0\xC5\xFE\xFF"), "\xE2\x96\x91\xE2\x94\xBC\xE2\x96\xA0\xC2\xA0");
}

// The set keeps earlier results, so a second byte with the same character fails at its insert.
TEST(Cp852, EveryHighByteIsItsOwnCharacter) {
  std::set<std::string> seen;
  for (int b = 0x80; b <= 0xFF; ++b) {
    const std::string shown = utf8(std::string(1, static_cast<char>(b)));
    // Asserted, so a wrong length ends the loop at the first bad byte.
    ASSERT_TRUE(shown.size() == 2 || shown.size() == 3) << b;
    EXPECT_TRUE(seen.insert(shown).second) << b;
  }
}

}  // namespace
