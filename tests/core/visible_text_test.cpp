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
                    // What steers a terminal without being a control byte: kept in a field,
                    // written out for a person.
                    EscapeCase{"C1SeparatorBidi", "\xC2\x9B\xE2\x80\xA8\xE2\x80\xAE",
                               "\xC2\x9B\xE2\x80\xA8\xE2\x80\xAE",
                               "\\xc2\\x9b\\xe2\\x80\\xa8\\xe2\\x80\\xae",
                               "\xC2\x9B\xE2\x80\xA8\xE2\x80\xAE"},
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

// A catalogue line is code page 1250: its characters, then the rule of the reader.
TEST(VisibleCatalogue, DecodedFromCodePage1250ThenWrittenByTheRule) {
  const struct {
    std::string_view line;
    core::Visible rule;
    std::string_view shown;
  } cases[] = {
      {"T\xDBZOLT\xD3.CAS", core::Visible::Guarded, "T\xC5\xB0ZOLT\xC3\x93.CAS"},
      {"\x8A\x9E\x80", core::Visible::Person, "\xC5\xA0\xC5\xBE\xE2\x82\xAC"},  // Šž€
      {"a\x1B[2K\x7F", core::Visible::Person, "a\\x1b[2K\\x7f"},
      {"a\\b", core::Visible::Person, "a\\b"},
      {"a\\b", core::Visible::Guarded, "a\\\\b"},
      {"\x81", core::Visible::Person, "\xEF\xBF\xBD"},  // undefined: the replacement
  };
  for (const auto& c : cases) {
    std::string out;
    core::append_visible_catalogue(out, c.line, c.rule);
    EXPECT_EQ(out, c.shown) << testing::PrintToString(std::string(c.line));
  }
}

}  // namespace
