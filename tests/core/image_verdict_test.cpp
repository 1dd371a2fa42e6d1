// The verdict on an image: the table of broken images that the end-to-end suite runs through
// every program, here straight through the check and the verdict, with the cases no small file
// shows (a sum past the range, a size that the reads do not bear out, a refused read).
#include "core/image_verdict.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/byte_file.h"
#include "core/cas_image.h"
#include "support/broken_images.h"
#include "support/fixtures.h"
#include "support/memory_file.h"

namespace {

core::ImageVerdict judged(const std::string& bytes, std::uint64_t size,
                          platform::IoResult read_error = 0) {
  auto file = std::make_unique<testing_support::MemoryFile>(bytes, 7);
  file->read_error = read_error;
  core::ByteFile image(64);
  EXPECT_EQ(image.attach(std::move(file)), 0);
  return core::judge_image(core::check_image(image), size);
}

class BrokenImages : public testing::TestWithParam<fixtures::BrokenImage> {};

TEST_P(BrokenImages, GetTheirStatusAndReason) {
  const fixtures::BrokenImage& image = GetParam();
  const core::ImageVerdict verdict = judged(image.bytes, image.bytes.size());
  EXPECT_EQ(core::status_name(verdict.status), image.status);
  EXPECT_EQ(verdict.reason, image.reason);
}

INSTANTIATE_TEST_SUITE_P(Table, BrokenImages, testing::ValuesIn(fixtures::broken_images("X.CAS")),
                         [](const auto& p) { return p.param.label; });

TEST(ImageVerdict, ARawCrcIsUnknownUntilLookedUp) {
  const core::ImageVerdict verdict = judged(fixtures::game_image(), fixtures::game_image().size());
  EXPECT_EQ(verdict.status, core::ImageStatus::Unknown);
  EXPECT_EQ(verdict.raw_crc, 384);
  EXPECT_EQ(verdict.reason, "");
}

// Data all 0xFF up to the largest size a header declares: a sum past 2147483647, told apart
// from data that are all 0.
TEST(ImageVerdict, ASumPastTheRangeIsNoRawCrc) {
  const std::uint32_t largest = 0xFFFF * 128 + 0xFFFF;
  std::string image = fixtures::cas_image(0xFFFF, 0xFFFF, "");
  image.resize(largest, '\xFF');
  const core::ImageVerdict verdict = judged(image, image.size());
  EXPECT_EQ(verdict.status, core::ImageStatus::NoRawCrc);
  EXPECT_EQ(verdict.reason, "no raw CRC: the data bytes sum past 2147483647");
}

// The size is taken before the read; a file that shrank meanwhile, or whose size the system
// cannot tell, is still cut short, in words that claim no size.
TEST(ImageVerdict, ASizeTheReadsDoNotBearOut) {
  const std::string cut = fixtures::cas_image(2, 16, "\x03");
  EXPECT_EQ(judged(cut, 272).reason,
            "cut short: the file ended before the 272 bytes the header declares");
  EXPECT_EQ(judged(fixtures::cas_image(1, 16, "").substr(0, 100), 144).reason,
            "cut short: the file ended inside the 144-byte header");
  // Not empty by its size: a cut image, not a not-cas one.
  EXPECT_EQ(judged("", 5).status, core::ImageStatus::Short);
}

TEST(ImageVerdict, ARefusedReadIsUnreadableWithTheSystemsWords) {
  const core::ImageVerdict verdict = judged(fixtures::game_image(), 272, 5);
  EXPECT_EQ(verdict.status, core::ImageStatus::Unreadable);
  EXPECT_EQ(verdict.reason, "access denied (read-only, a directory, or held by another program)");
  EXPECT_EQ(core::unreadable_image(5).reason, verdict.reason);
}

}  // namespace
