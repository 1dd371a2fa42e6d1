/*
 * Checks that report lines give the number in decimal and the address as eight uppercase hex
 * digits, 0x1A2B as 00001A2B, and that IOCHECK lets 0 pass but throws for 101.
 */
#include "fatal.h"

#include <gtest/gtest.h>

namespace {

TEST(ReportLine, HasTheFixedForm) {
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
    // Without this, an IOCHECK that returned would pass the test.
    FAIL() << "no stop";
  } catch (const platform::FatalStop& stop) {
    EXPECT_EQ(stop.number, 101);
    EXPECT_LE(stop.depth, stop.trace.size());
  }
}

}  // namespace
