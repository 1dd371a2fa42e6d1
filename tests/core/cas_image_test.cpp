// The identification of an image: what check_image decides for each kind of image, with the
// reads it needs and no more.
#include "core/cas_image.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/byte_file.h"
#include "support/fixtures.h"
#include "support/memory_file.h"

namespace {

using core::ImageOutcome;
using fixtures::cas_image;

// One image and all that check_image must report on it. The name also becomes the GoogleTest case
// name, so it must be unique and hold no blanks or punctuation.
struct ImageCase {
  std::string name;
  std::string image;
  ImageOutcome outcome;
  std::int32_t blknum;
  std::int32_t blkmar;
  std::int32_t raw_crc;
  platform::IoResult error = 0;
  platform::IoResult read_error = 0;  // what the system says to every read
};

// Without this, GoogleTest would dump the raw bytes of the struct.
void PrintTo(const ImageCase& c, std::ostream* os) { *os << c.name; }

class ImageChecks : public testing::TestWithParam<ImageCase> {};

TEST_P(ImageChecks, DecideAndLeaveTheImageOpen) {
  const ImageCase& c = GetParam();
  // Small reads, so that the header and the data cross buffer ends.
  auto owned = std::make_unique<testing_support::MemoryFile>(c.image, 7);
  // Taken before the move: `image` then owns the file, which stays at the same address, so the log
  // can still be read through this reference.
  testing_support::MemoryFile& file = *owned;
  file.read_error = c.read_error;
  core::ByteFile image(64);
  ASSERT_EQ(image.attach(std::move(owned)), 0);
  const core::ImageCheck check = core::check_image(image);
  EXPECT_EQ(check.outcome, c.outcome);
  EXPECT_EQ(check.BLKNUM, c.blknum);
  EXPECT_EQ(check.BLKMAR, c.blkmar);
  EXPECT_EQ(check.raw_crc, c.raw_crc);
  EXPECT_EQ(check.error, c.error);
  // Closing stays with the caller, whatever the outcome was.
  EXPECT_TRUE(image.is_open());
  EXPECT_FALSE(file.log->closed);
}

// An image whose data, all 0xFF, sum past the signed 32-bit range: the largest size declared.
std::string past_the_range() {
  // The declared size is BLKNUM * 128 + BLKMAR, of which 144 bytes are header. That leaves 8453871
  // data bytes, and times 255 they sum to 2155737105, above 2147483647.
  return cas_image(0xFFFF, 0xFFFF, std::string(0xFFFF * 128 + 0xFFFF - 144, '\xFF'));
}

// OneDataByte declares 1 * 128 + 17 = 145 bytes, so one byte follows the header and the sum is 7.
// A sum of 0 gives no raw CRC, whether the data are missing or all zero. A cut image keeps the
// fields read before the cut, and one byte missing from 128 is enough for ShortFile. Literals with
// a NUL inside pass their length, or they would end there.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImageChecks,
    testing::Values(
        ImageCase{"RawCrc", fixtures::game_image(), ImageOutcome::RawCrc, 2, 16, 384},
        ImageCase{"BytesPastTheSizeAreNotRead", fixtures::game_image() + std::string(9, '\xFF'),
                  ImageOutcome::RawCrc, 2, 16, 384},
        ImageCase{"OneDataByte", cas_image(1, 17, "\x07"), ImageOutcome::RawCrc, 1, 17, 7},
        ImageCase{"NotCas", "\x12\x00\x02\x00\x10", ImageOutcome::NotCas, 0, 0, 0},
        ImageCase{"EmptyHeader", std::string("\x11\x00\x00\x00\x00", 5), ImageOutcome::BadHeader, 0,
                  0, 0},
        ImageCase{"NoData", cas_image(1, 16, ""), ImageOutcome::NoRawCrc, 1, 16, 0},
        ImageCase{"SizeBelowTheHeader", cas_image(0, 1, ""), ImageOutcome::NoRawCrc, 0, 1, 0},
        ImageCase{"AllDataZero", cas_image(2, 16, std::string(128, '\0')), ImageOutcome::NoRawCrc,
                  2, 16, 0},
        ImageCase{"SumPastTheRange", past_the_range(), ImageOutcome::NoRawCrc, 0xFFFF, 0xFFFF, 0},
        ImageCase{"Empty", "", ImageOutcome::ShortFile, 0, 0, 0, 100},
        ImageCase{"CutInBlkmar", std::string("\x11\x00\x05", 3), ImageOutcome::ShortFile, 5, 0, 0,
                  100},
        ImageCase{"CutInTheHeader", cas_image(2, 16, "").substr(0, 100), ImageOutcome::ShortFile, 2,
                  16, 0, 100},
        ImageCase{"CutInTheData", cas_image(2, 16, std::string(127, '\x03')),
                  ImageOutcome::ShortFile, 2, 16, 0, 100},
        ImageCase{"ReadRefused", fixtures::game_image(), ImageOutcome::ReadFailed, 0, 0, 0, 5, 5}),
    [](const auto& p) { return p.param.name; });

}  // namespace
