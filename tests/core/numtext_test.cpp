/*
 * Pins two text helpers: decimal writes an integer in as few characters as it needs, and
 * right_aligned puts spaces in front of a text up to a width.
 */
#include "core/numtext.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(Decimal, IsTheShortestForm) {
  EXPECT_EQ(core::numtext::decimal(0), "0");
  EXPECT_EQ(core::numtext::decimal(7), "7");
  EXPECT_EQ(core::numtext::decimal(65535), "65535");
  EXPECT_EQ(core::numtext::decimal(-12), "-12");
  EXPECT_EQ(core::numtext::decimal(std::numeric_limits<std::int32_t>::max()), "2147483647");
  // This value has no positive counterpart in 32 bits, so negating it as an int32_t would
  // overflow.
  EXPECT_EQ(core::numtext::decimal(std::numeric_limits<std::int32_t>::min()), "-2147483648");
}

TEST(RightAligned, PadsButNeverCuts) {
  EXPECT_EQ(core::numtext::right_aligned("", 12), std::string(12, ' '));
  EXPECT_EQ(core::numtext::right_aligned("A.CAS", 12), "       A.CAS");
  EXPECT_EQ(core::numtext::right_aligned("ABCDEFGH.CAS", 12), "ABCDEFGH.CAS");
  EXPECT_EQ(core::numtext::right_aligned("ABCDEFGHI.CAS", 12), "ABCDEFGHI.CAS");
}

}  // namespace
