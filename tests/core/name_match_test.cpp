// Names compared as text: a file's name as the system gives it against a record's file-name line
// in code page 1250.
#include "core/name_match.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cwctype>
#include <string>

#include "core/codepage.h"

namespace {

struct NamePair {
  std::string label;
  std::string file_name;  // as the system gives it
  std::string record;     // code page 1250
  bool agree;
};

void PrintTo(const NamePair& c, std::ostream* os) { *os << c.label; }

class NamesAgree : public testing::TestWithParam<NamePair> {};

TEST_P(NamesAgree, AsTheSameText) {
  EXPECT_EQ(core::names_agree(GetParam().file_name, GetParam().record), GetParam().agree);
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, NamesAgree,
    testing::Values(
        NamePair{"Same", "GAME.CAS", "GAME.CAS", true},
        NamePair{"AsciiCase", "game.Cas", "GAME.CAS", true},
        NamePair{"AccentsInUtf8AndCp1250", "\xC3\x81RV\xC3\x8DZ.CAS", "\xC1RV\xCDZ.CAS", true},
        NamePair{"AccentsInEitherCase", "\xC3\xA1rv\xC3\xADz.cas", "\xC1RV\xCDZ.CAS", true},
        NamePair{"DoubleAcute", "\xC5\x91r\xC5\xB1.CAS", "\xD5R\xDB.CAS", true},
        NamePair{"CzechPolishLetters", "\xC5\xBE\xC5\x82\xC5\x9B\xC5\xA5.cas",
                 "\x8E\xA3\x8C\x8D.CAS", true},
        NamePair{"AccentDropped", "ARVIZ.CAS", "\xC1RV\xCDZ.CAS", false},
        NamePair{"AccentAdded", "\xC3\x81RV\xC3\x8DZ.CAS", "ARVIZ.CAS", false},
        NamePair{"AnotherAccent", "\xC3\xA4.CAS", "\xE1.CAS", false},  // ä against á
        NamePair{"ExtensionCase", "KIS \xC3\x89S NAGY.Cas", "KIS \xC9S NAGY.CAS", true},
        NamePair{"SmallLetterOfAnother", "\xC3\xA9.CAS", "\xC1.CAS", false},
        // Not UTF-8: the name's bytes stand for themselves.
        NamePair{"NotUtf8SameBytes", "\xC1RV\xCDZ.CAS", "\xC1RV\xCDZ.CAS", true},
        NamePair{"NotUtf8OtherBytes", "\xC1RVIZ.CAS", "\xC1RV\xCDZ.CAS", false},
        // A record line that holds UTF-8 is another text in code page 1250.
        NamePair{"RecordInUtf8", "\xC3\x81.CAS", "\xC3\x81.CAS", false},
        NamePair{"CharacterCodePage1250Lacks", "\xC5\xB5.CAS", "w.CAS", false},
        // The code page's undefined bytes are no character: U+FFFD does not stand for them.
        NamePair{"UndefinedByte", "\xEF\xBF\xBD.CAS", "\x81.CAS", false},
        NamePair{"LengthDiffers", "GAME.CAS", "GAME.CAS ", false},
        NamePair{"NoFoldingBeyondCase", "STRASSE.CAS",
                 "STRA\xDF"
                 "E.CAS",
                 false},
        NamePair{"BothEmpty", "", "", true}),
    [](const auto& p) { return p.param.label; });

// Every pair of characters of code page 1250 agrees exactly when the C library's case mapping
// gives them the same small letter: the fold misses no cased letter and folds nothing else.
TEST(NamesAgree, EveryCasedLetterOfTheCodePage) {
  if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) GTEST_SKIP() << "no C.UTF-8 locale";
  const auto character = [](unsigned byte) {
    std::string utf8;
    core::append_cp1250_as_utf8(utf8, std::string(1, static_cast<char>(byte)));
    return utf8;
  };
  const auto code_of = [](const std::string& utf8) {
    std::mbstate_t state{};
    wchar_t code = 0;
    std::mbrtowc(&code, utf8.data(), utf8.size(), &state);
    return code;
  };
  int pairs = 0;
  for (unsigned a = 0x20; a < 0x100; ++a) {
    if (a == 0x7F) continue;
    const std::string name = character(a);
    const wchar_t code = code_of(name);
    for (unsigned b = 0x20; b < 0x100; ++b) {
      if (b == 0x7F) continue;
      const std::string line(1, static_cast<char>(b));
      const bool defined = code != 0xFFFD && code_of(character(b)) != 0xFFFD;
      const bool same = defined && std::towlower(static_cast<wint_t>(code)) ==
                                       std::towlower(static_cast<wint_t>(code_of(character(b))));
      EXPECT_EQ(core::names_agree(name, line), same) << std::hex << a << " " << b;
      pairs += same && a < b ? 1 : 0;
    }
  }
  std::setlocale(LC_CTYPE, "C");
  // The 26 of ASCII, 10 among 0x8A-0xBE and 30 in 0xC0-0xFE.
  EXPECT_EQ(pairs, 66);
}

}  // namespace
