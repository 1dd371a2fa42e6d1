// How quernix-report writes bytes into fields, and when its progress line shows.
#include <gtest/gtest.h>

#include "field_text.h"
#include "progress.h"

namespace {

// One text and its form under each of the three escapes. Control bytes, 7F among them, are written
// as \x and two hex digits in all three.
struct EscapeCase {
  const char* name;
  std::string text;
  // Only here is a backslash doubled, so that a text that really holds \x09 cannot be mistaken for
  // an escaped tab.
  std::string all;         // TSV
  // Bytes that are not valid UTF-8 are escaped, valid characters are kept, and a backslash stays
  // single.
  std::string for_people;  // a UTF-8 terminal
  // Bytes from 80 up stay as they are, valid UTF-8 or not.
  std::string control;     // a single-byte terminal
};

class FieldEscape : public testing::TestWithParam<EscapeCase> {};

TEST_P(FieldEscape, NothingLostOrForged) {
  const EscapeCase& c = GetParam();
  // append_escaped adds to the end of its target, so each call starts from a new empty string.
  const auto escaped = [&](report::Escape escape) {
    std::string out;
    report::append_escaped(out, c.text, escape);
    return out;
  };
  EXPECT_EQ(escaped(report::Escape::All), c.all);
  EXPECT_EQ(escaped(report::Escape::ForPeople), c.for_people);
  EXPECT_EQ(escaped(report::Escape::ControlOnly), c.control);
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

TEST(FieldText, ReplacedAndHex) {
  EXPECT_EQ(report::utf8_replacing("a\xE9z\xC3\xA9"), "a\xEF\xBF\xBDz\xC3\xA9");
  EXPECT_TRUE(report::needs_hex("a\x01"));
  EXPECT_TRUE(report::needs_hex("\xE9"));
  // A backslash and a two-byte character are readable text, so neither calls for the hex form.
  EXPECT_FALSE(report::needs_hex("\xC3\xA9\\"));
  EXPECT_EQ(report::hex_bytes(std::string("\0\xFF", 2)), "00ff");
}

TEST(ReportProgress, ShownAfterASecondOnATerminalAndWiped) {
  using namespace std::chrono_literals;
  std::chrono::steady_clock::time_point now{};
  std::string shown;
  report::Progress progress(
      true, [&](const std::string& text) { shown += text; }, [&] { return now; });
  // Time stands still unless the test moves it. The tick at 999 ms draws nothing, and the one at
  // exactly 1000 ms does.
  progress.tick(1);
  now += 999ms;
  progress.tick(2);
  EXPECT_EQ(shown, "");
  now += 1ms;
  progress.tick(3);
  EXPECT_EQ(shown, "\rquernix-report: 3 images checked");
  now += 100ms;
  progress.tick(4);  // too soon to draw again
  progress.wipe();
  progress.wipe();
  // The text without its carriage return is 32 characters long, hence 32 spaces between two
  // returns. The tick with 4 left no trace, and neither did the second wipe.
  EXPECT_EQ(shown, "\rquernix-report: 3 images checked\r" + std::string(32, ' ') + "\r");

  std::string silent;
  report::Progress off(
      false, [&](const std::string& text) { silent += text; }, [&] { return now += 10s; });
  off.tick(1);
  off.wipe();
  EXPECT_EQ(silent, "");
}

}  // namespace
