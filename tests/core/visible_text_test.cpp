// Texts from outside written visibly: nothing lost, no line forged.
#include "core/visible_text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

struct EscapeCase {
  const char* name;
  std::string text;
  std::string all;         // TSV
  std::string for_people;  // a UTF-8 terminal
  std::string control;     // a single-byte terminal
};

class FieldEscape : public testing::TestWithParam<EscapeCase> {};

TEST_P(FieldEscape, NothingLostOrForged) {
  const EscapeCase& c = GetParam();
  const auto escaped = [&](core::Visible rule) { return core::visible(c.text, rule); };
  EXPECT_EQ(escaped(core::Visible::Field), c.all);
  EXPECT_EQ(escaped(core::Visible::Person), c.for_people);
  EXPECT_EQ(escaped(core::Visible::SingleByte), c.control);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, FieldEscape,
    testing::Values(EscapeCase{"Plain", "GAME.CAS", "GAME.CAS", "GAME.CAS", "GAME.CAS"},
                    EscapeCase{"Backslash", "a\\b", "a\\\\b", "a\\b", "a\\b"},
                    EscapeCase{"Controls", "a\tb\r\n\x7F", "a\\x09b\\x0d\\x0a\\x7f",
                               "a\\x09b\\x0d\\x0a\\x7f", "a\\x09b\\x0d\\x0a\\x7f"},
                    EscapeCase{"Utf8Kept", "\xC3\xA9\xF0\x9F\x98\x80", "\xC3\xA9\xF0\x9F\x98\x80",
                               "\xC3\xA9\xF0\x9F\x98\x80", "\xC3\xA9\xF0\x9F\x98\x80"},
                    // A cut character, an overlong form and a surrogate are bytes, not text.
                    EscapeCase{"NotUtf8", "\xC3 \xC0\xAF \xED\xA0\x80",
                               "\\xc3 \\xc0\\xaf \\xed\\xa0\\x80",
                               "\\xc3 \\xc0\\xaf \\xed\\xa0\\x80", "\xC3 \xC0\xAF \xED\xA0\x80"}),
    [](const testing::TestParamInfo<EscapeCase>& param) { return std::string(param.param.name); });

struct ShownCase {
  std::string_view name;
  std::string_view shown;
};

TEST(VisibleGuarded, WhatCouldFoolATerminalIsWrittenVisibly) {
  const ShownCase cases[] = {
      {"GAME.CAS", "GAME.CAS"},
      {"J\xC3\xA1t\xC3\xA9k.CAS", "J\xC3\xA1t\xC3\xA9k.CAS"},  // UTF-8 as it is
      {"a\rb\nc\td", "a\\x0db\\x0ac\\x09d"},
      {"\x1b[2K", "\\x1b[2K"},
      {"\x7f", "\\x7f"},
      {"\xC2\x9B"
       "1A",
       "\\xc2\\x9b1A"},             // C1 control in UTF-8
      {"\xE1%.CAS", "\\xe1%.CAS"},  // not UTF-8
      {"\xC3", "\\xc3"},            // a cut character
      {"\xC0\xAF", "\\xc0\\xaf"},   // an overlong form
      {"\xE2\x80\xAE"
       "SAC",
       "\\xe2\\x80\\xaeSAC"},               // right-to-left override
      {"\xE2\x80\xA8", "\\xe2\\x80\\xa8"},  // line separator
      {"a\\b", "a\\\\b"},
      {"\\x1b", "\\\\x1b"},  // a name that reads like an escape stays apart from one
      {std::string_view("a\0b", 3), "a\\x00b"},
  };
  for (const ShownCase& c : cases) {
    EXPECT_EQ(core::visible(c.name, core::Visible::Guarded), c.shown)
        << testing::PrintToString(std::string(c.name));
  }
}

}  // namespace
