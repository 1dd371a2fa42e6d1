// The code page conversions: WIN2DOS, and code page 852 shown as UTF-8.
#include "core/codepage.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// For WIN2DOS, `input` is code page 1250 and `output` code page 852, both as raw bytes.
struct ConvertCase {
  std::string name;
  std::string input;
  std::string output;
};

void PrintTo(const ConvertCase& c, std::ostream* os) { *os << c.name; }

class Win2Dos : public testing::TestWithParam<ConvertCase> {};

TEST_P(Win2Dos, ConvertsByteForByte) {
  EXPECT_EQ(core::WIN2DOS(GetParam().input), GetParam().output);
}

// Each byte is converted once, from the input. 0xDA becomes 0xE9 and 0xE9 becomes 0x82, so
// replacing letter by letter over the whole text could turn the first into 0x82 as well. Nothing
// detects text that is already code page 852: its 0xE9 is taken for é and becomes 0x82, so a
// second conversion spoils the text. Letters outside the eighteen pass unchanged, although code
// page 852 has other bytes for them.
INSTANTIATE_TEST_SUITE_P(
    Cases, Win2Dos,
    testing::Values(ConvertCase{"Empty", "", ""},
                    ConvertCase{"PlainAsciiUnchanged", "Game 2000 (C) X-Y", "Game 2000 (C) X-Y"},
                    ConvertCase{
                        "AllEighteenLetters",
                        "\xF6\xFC\xF3\xF5\xFA\xE9\xE1\xFB\xED\xD6\xDC\xD3\xD5\xDA\xC9\xC1\xDB\xCD",
                        "\x94\x81\xA2\x8B\xA3\x82\xA0\xFB\xA1\x99\x9A\xE0\x8A\xE9\x90\xB5\xEB\xD6"},
                    ConvertCase{"LongUAndCapitalLongUTogether", "\xFB\xDB", "\xFB\xEB"},
                    ConvertCase{"CapitalUAcuteIsNotConvertedTwice", "\xDA\xE9", "\xE9\x82"},
                    ConvertCase{"AlreadyCodePage852IsTakenAs1250", "\xE9\xD6", "\x82\x99"},
                    ConvertCase{"OtherLettersPass", "\xE4\xF4\xE8", "\xE4\xF4\xE8"},
                    ConvertCase{"ControlBytesPass", std::string("\0\t\r\n\x1A", 5),
                                std::string("\0\t\r\n\x1A", 5)}),
    [](const auto& p) { return p.param.name; });

// 255 and 256 lie on either side of what a one-byte length can count; the last length is far past
// both.
TEST(Win2Dos, ConvertsEveryByteOfAnyLength) {
  for (const std::size_t length : {255u, 256u, 100000u}) {
    const std::string input(length, '\xE9');
    EXPECT_EQ(core::WIN2DOS(input), std::string(length, '\x82')) << length;
  }
}

TEST(Win2Dos, KeepsTheLengthOfEveryByteValue) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  const std::string once = core::WIN2DOS(all);
  // Must stop the test on a mismatch, because the loop indexes both strings by the same position.
  ASSERT_EQ(once.size(), all.size());
  int changed = 0;
  for (std::size_t i = 0; i < all.size(); ++i) changed += once[i] != all[i];
  EXPECT_EQ(changed, 17);  // 18 letters, of which long u maps to itself
}

// Code page 852 as UTF-8.
std::string utf8(std::string_view cp852) {
  std::string out;
  core::append_cp852_as_utf8(out, cp852);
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
  // Beyond letters: a shade block, a box-drawing cross, a black square and the no-break space.
  EXPECT_EQ(utf8("\xB0\xC5\xFE\xFF"), "\xE2\x96\x91\xE2\x94\xBC\xE2\x96\xA0\xC2\xA0");
}

// Covers the upper half of the code page. insert reports false for a text already seen, so two
// bytes shown as the same character fail here.
TEST(Cp852, EveryHighByteIsItsOwnCharacter) {
  std::set<std::string> seen;
  for (int b = 0x80; b <= 0xFF; ++b) {
    const std::string shown = utf8(std::string(1, static_cast<char>(b)));
    ASSERT_TRUE(shown.size() == 2 || shown.size() == 3) << b;
    EXPECT_TRUE(seen.insert(shown).second) << b;
  }
}

// Code page 1250 (the catalogue's) and UTF-8, both ways.
std::string from_cp1250(std::string_view cp1250) {
  std::string out;
  core::append_cp1250_as_utf8(out, cp1250);
  return out;
}

// Unlike WIN2DOS, this conversion knows more than the Hungarian letters: 0x80 is the euro sign,
// 0x8A is Š and 0xFF a dot above.
TEST(Cp1250, BecomesUtf8ByTheWholeCodePage) {
  EXPECT_EQ(from_cp1250("Bomb\xE1z\xF3 B\xE9la"), "Bomb\xC3\xA1z\xC3\xB3 B\xC3\xA9la");
  EXPECT_EQ(from_cp1250("\x80\x8A\xF5\xFB\xFF"), "\xE2\x82\xAC\xC5\xA0\xC5\x91\xC5\xB1\xCB\x99");
  // 0x81, 0x83, 0x88, 0x90 and 0x98 stand for no character.
  for (const char undefined : {'\x81', '\x83', '\x88', '\x90', '\x98'}) {
    // EF BF BD is U+FFFD, the replacement character, so an undefined byte stays visible instead of
    // vanishing.
    EXPECT_EQ(from_cp1250(std::string(1, undefined)), "\xEF\xBF\xBD") << int(undefined);
  }
  EXPECT_EQ(from_cp1250(std::string("\0\t\x1A", 3)), std::string("\0\t\x1A", 3));
}

TEST(Cp1250, EveryDefinedByteComesBackFromUtf8) {
  for (int b = 0x80; b <= 0xFF; ++b) {
    const std::string byte(1, static_cast<char>(b));
    const std::string shown = from_cp1250(byte);
    std::string back;
    // An undefined byte was shown as U+FFFD, which does not tell which byte it was, so the way
    // back must refuse it.
    if (shown == "\xEF\xBF\xBD") {
      EXPECT_FALSE(core::utf8_to_cp1250(shown, back)) << b;
    } else {
      ASSERT_TRUE(core::utf8_to_cp1250(shown, back)) << b;
      EXPECT_EQ(back, byte) << b;
    }
  }
}

// `held` says whether the whole text fits in code page 1250. `cp1250` counts only when it does.
struct ToCp1250Case {
  std::string name;
  std::string utf8;
  bool held;
  std::string cp1250;
};

void PrintTo(const ToCp1250Case& c, std::ostream* os) { *os << c.name; }

class ToCp1250 : public testing::TestWithParam<ToCp1250Case> {};

TEST_P(ToCp1250, HoldsExactlyWhatTheCodePageHas) {
  std::string out;
  EXPECT_EQ(core::utf8_to_cp1250(GetParam().utf8, out), GetParam().held);
  // After a refusal nothing is asked of `out`, so a caller should not rely on what it holds.
  if (GetParam().held) {
    EXPECT_EQ(out, GetParam().cp1250);
  }
}

// ŵ is valid UTF-8 but has no byte in the code page, and no similar letter is put in its place.
// The remaining refusals are malformed input: a lead byte followed by a plain letter, a slash
// spelled in two bytes, the surrogate U+D800, and a text that ends after a lead byte. `\xE1z`
// would be fine as code page 1250, but this function does not fall back to that reading.
INSTANTIATE_TEST_SUITE_P(
    Cases, ToCp1250,
    testing::Values(ToCp1250Case{"Ascii", "GAME 1.CAS", true, "GAME 1.CAS"},
                    ToCp1250Case{"Hungarian", "Bomb\xC3\xA1z\xC3\xB3 \xC5\x91", true,
                                 "Bomb\xE1z\xF3 \xF5"},
                    ToCp1250Case{"Euro", "\xE2\x82\xAC", true, "\x80"},
                    ToCp1250Case{"WCircumflexIsNotInIt", "\xC5\xB5", false, ""},
                    ToCp1250Case{"ReplacementCharacterIsNotInIt", "\xEF\xBF\xBD", false, ""},
                    ToCp1250Case{"NotUtf8", "\xE1z", false, ""},
                    ToCp1250Case{"Overlong", "\xC0\xAF", false, ""},
                    ToCp1250Case{"Surrogate", "\xED\xA0\x80", false, ""},
                    ToCp1250Case{"Cut", "a\xC3", false, ""}),
    [](const auto& p) { return p.param.name; });

}  // namespace
