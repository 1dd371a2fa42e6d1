#include "torol_shown.h"

#include <gtest/gtest.h>

#include <string_view>

namespace torol {
namespace {

struct ShownCase {
  std::string_view name;
  std::string_view shown;
};

TEST(TorolShown, WhatCouldFoolATerminalIsWrittenVisibly) {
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
    EXPECT_EQ(shown(c.name), c.shown) << testing::PrintToString(std::string(c.name));
  }
}

}  // namespace
}  // namespace torol
