// The columns a text takes on a terminal, by which tables for people are padded.
#include "core/display_width.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(DisplayWidth, ColumnsShownNotBytes) {
  const struct {
    std::string text;
    std::size_t columns;
  } cases[] = {
      {"", 0},
      {"GAME.CAS", 8},
      {"\xC3\x81RV\xC3\x8DZ.CAS", 9},   // ÁRVÍZ.CAS: two-byte letters
      {"\xC5\x90RJ\xC3\x81RAT", 7},     // ŐRJÁRAT
      {"A\xCC\x81", 1},                 // A and a combining acute
      {"\xE6\x97\xA5\xE6\x9C\xAC", 4},  // two wide characters
      {"\xEF\xBC\xA1", 2},              // a full-width A
      {"\xF0\x9F\x98\x80", 2},          // an emoji
      {"a\xE2\x80\x8B"
       "b",
       2},                  // a zero-width space
      {"\xE2\x82\xAC", 1},  // the euro sign
      {"\xC3 \xFF", 3},     // bytes that are not UTF-8
      {"\\x1b[2K", 7},      // an escape as it is shown
  };
  for (const auto& c : cases) {
    EXPECT_EQ(core::display_width(c.text), c.columns) << testing::PrintToString(c.text);
  }
}

}  // namespace
