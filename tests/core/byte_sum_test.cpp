// Every way of summing bytes that this processor runs, against sums known in advance: each
// length around the vector widths and their rounds, at each alignment, with the bytes whose
// high bit a signed reading would get wrong.
#include "core/byte_sum.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

TEST(ByteSum, EveryLengthAndAlignmentOfHighBytes) {
  std::string bytes(4096 + 64, '\xFF');
  for (const core::ByteSummer& summer : core::byte_summers()) {
    for (std::size_t at = 0; at < 33; ++at) {
      for (std::size_t n = 0; n <= 300; ++n) {
        ASSERT_EQ(summer.sum({bytes.data() + at, n}), 255 * n)
            << summer.name << " at " << at << ", " << n << " bytes";
      }
    }
    EXPECT_EQ(summer.sum({bytes.data() + 3, 4096}), 255U * 4096) << summer.name;
  }
}

TEST(ByteSum, EachByteCountedOnceInItsPlace) {
  // Byte i holds i % 256: a lane summed twice or left out changes the total.
  std::vector<char> bytes(1000);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i % 256);
  for (const core::ByteSummer& summer : core::byte_summers()) {
    for (const std::size_t n : {1U, 15U, 16U, 17U, 31U, 32U, 33U, 127U, 128U, 129U, 1000U}) {
      std::uint64_t expected = 0;
      for (std::size_t i = 0; i < n; ++i) expected += i % 256;
      EXPECT_EQ(summer.sum({bytes.data(), n}), expected) << summer.name << ", " << n << " bytes";
    }
  }
}

TEST(ByteSum, PlainLoopAlwaysThereAndLast) {
  ASSERT_FALSE(core::byte_summers().empty());
  EXPECT_STREQ(core::byte_summers().back().name, "plain");
}

}  // namespace
