// How quernix-report writes bytes into fields, and when its progress line shows.
#include <gtest/gtest.h>

#include "report/field_text.h"
#include "report/progress.h"

namespace {

TEST(FieldText, ReplacedAndHex) {
  // The lone E9 is not valid UTF-8 and becomes U+FFFD (EF BF BD); the valid pair C3 A9 stays.
  EXPECT_EQ(report::utf8_replacing("a\xE9z\xC3\xA9"), "a\xEF\xBF\xBDz\xC3\xA9");
  EXPECT_TRUE(report::needs_hex("a\x01"));
  EXPECT_TRUE(report::needs_hex("\xE9"));
  EXPECT_FALSE(report::needs_hex("\xC3\xA9\\"));
  // The length is given because a plain literal would end at its leading zero byte.
  EXPECT_EQ(report::hex_bytes(std::string("\0\xFF", 2)), "00ff");
}

TEST(ReportProgress, ShownAfterASecondOnATerminalAndWiped) {
  using namespace std::chrono_literals;
  std::chrono::steady_clock::time_point now{};
  std::string shown;
  report::Progress progress(
      true, [&](const std::string& text) { shown += text; }, [&] { return now; });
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
  // The 32 spaces cover the 32 characters drawn after the carriage return; the second wipe adds
  // nothing.
  EXPECT_EQ(shown, "\rquernix-report: 3 images checked\r" + std::string(32, ' ') + "\r");

  std::string silent;
  // This clock gains 10 s at each call, so the silence comes from the false flag and not from too
  // little time.
  report::Progress off(
      false, [&](const std::string& text) { silent += text; }, [&] { return now += 10s; });
  off.tick(1);
  off.wipe();
  EXPECT_EQ(silent, "");
}

}  // namespace
