/*
 * Checks the lines that report a fatal stop and the check that raises it. ReportLine is compared
 * as whole text, line end included, while IOCHECK is judged by the FatalStop it throws and what
 * that carries.
 */
#include "system/fatal.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ReportLine, HasTheFixedForm) {
  // The number is decimal without padding, the address eight upper-case hex digits filled with
  // zeros.
  EXPECT_EQ(platform::ReportLine::first(2, 0x1A2B).view(), "Runtime error 2 at $00001A2B\r\n");
  EXPECT_EQ(platform::ReportLine::first(100, 0xFFFFFFFF).view(),
            "Runtime error 100 at $FFFFFFFF\r\n");
  EXPECT_EQ(platform::ReportLine::first(65535, 0).view(), "Runtime error 65535 at $00000000\r\n");
  EXPECT_EQ(platform::ReportLine::address(0xABCDEF01).view(), "  $ABCDEF01\r\n");
  EXPECT_EQ(platform::ReportLine::empty().view(), "\r\n");
}

TEST(IoCheck, PassesSuccessAndStopsOnAFailure) {
  EXPECT_NO_THROW(platform::IOCHECK(0));
  try {
    platform::IOCHECK(101);
    // Reached only when IOCHECK returns; without it a check that never throws would pass.
    FAIL() << "no stop";
  } catch (const platform::FatalStop& stop) {
    EXPECT_EQ(stop.number, 101);
  }
}

}  // namespace

namespace {

TEST(ReportLine, InWordsNamesTheSubjectAndTheCause) {
  EXPECT_EQ(platform::ReportLine::in_words(2, "quernixa.txt").view(),
            "quernix: quernixa.txt: no such file\r\n");
  // With an empty subject its colon and space go too.
  EXPECT_EQ(platform::ReportLine::in_words(203, {}).view(), "quernix: out of memory\r\n");
  // A number without words of its own still gets a general cause.
  EXPECT_EQ(platform::ReportLine::in_words(9999, "x").view(), "quernix: x: system failure\r\n");
  // The longest name a folder holds still leaves room for the cause and the line end.
  const std::string longest(255, 'N');
  // This comes to 300 bytes: 9 of prefix, 255 of name, 34 of cause with its separator, 2 of line
  // end.
  EXPECT_EQ(platform::ReportLine::in_words(100, longest).view(),
            "quernix: " + longest + ": shorter than its header declares\r\n");
}

TEST(IoCheck, StopCarriesTheSubjectOfTheCheck) {
  try {
    platform::IOCHECK(5, "torol.bat");
    FAIL() << "no stop";
  } catch (const platform::FatalStop& stop) {
    EXPECT_EQ(stop.number, 5);
    EXPECT_EQ(stop.subject_view(), "torol.bat");
  }
}

}  // namespace
