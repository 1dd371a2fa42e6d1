/*
 * Walks an image strictly forward, from the mark byte through two header words and the rest of the
 * header to the data, and classifies it by what it meets. Every step consumes bytes of the same
 * ByteFile and nothing seeks back, so the order of the calls alone decides which offset each one
 * reads. The first failed read ends the walk, and check_image turns its error into an outcome.
 */
#include "core/cas_image.h"

#include "platform/ioerror.h"

namespace core {
namespace {

constexpr std::int32_t kHeaderRestEnd = kCasHeaderSize - 1;

}  // namespace

ImageRead<std::int32_t> read_word(core::ByteFile& image) {
  std::uint8_t high = 0;
  std::uint8_t low = 0;
  if (const platform::IoResult error = image.next(high); error != 0) return {error};
  if (const platform::IoResult error = image.next(low); error != 0) return {error};
  return {0, high * 256 + low};
}

platform::IoResult pass_header_rest(core::ByteFile& image) {
  // Offsets 5 to 143: unused bytes, FTYPE (129), FSIZE (130, 131), AUTORUN (132), unused bytes.
  std::uint8_t NULL_ = 0;
  for (std::int32_t I = 5; I <= kHeaderRestEnd; ++I) {
    if (const platform::IoResult error = image.next(NULL_); error != 0) return error;
  }
  return 0;
}

ImageRead<std::int64_t> sum_data(core::ByteFile& image, std::int32_t bsize) {
  // Kept wide, so that a sum past the 32-bit range is seen.
  std::int64_t sum = 0;
  const std::int32_t bound = bsize - 1;
  // A bsize of 200 sums the 56 bytes at offsets 144 to 199; one of 144 or less skips the loop.
  // Each pass advances, because add_bytes reports an error rather than taking no bytes.
  for (std::int32_t I = kCasHeaderSize; I <= bound;) {
    // As many data bytes at a time as the buffer holds, in file order.
    std::size_t n = 0;
    if (const platform::IoResult error = image.add_bytes(
            static_cast<std::size_t>(bound) - static_cast<std::size_t>(I) + 1, sum, n);
        error != 0) {
      return {error};
    }
    I += static_cast<std::int32_t>(n);
  }
  return {0, sum};
}

ImageCheck check_image(core::ByteFile& image) {
  class Unwatched final : public HeaderWatch {
   public:
    void value_read(std::int32_t /*value*/) override {}
  } unwatched;
  return check_image(image, unwatched);
}

ImageCheck check_image(core::ByteFile& image, HeaderWatch& watch) {
  ImageCheck check;
  // Header values read before the failure stay in the returned check.
  const auto failed = [&check](platform::IoResult error) {
    check.outcome = error == platform::ioerror::kReadPastEnd ? ImageOutcome::ShortFile
                                                             : ImageOutcome::ReadFailed;
    check.error = error;
    return check;
  };
  std::uint8_t mark = 0;
  if (const platform::IoResult error = image.next(mark); error != 0) return failed(error);
  if (mark != kCasMark) return check;
  const ImageRead<std::int32_t> blknum = read_word(image);
  if (blknum.error != 0) return failed(blknum.error);
  check.BLKNUM = blknum.value;
  watch.value_read(check.BLKNUM);
  const ImageRead<std::int32_t> blkmar = read_word(image);
  if (blkmar.error != 0) return failed(blkmar.error);
  check.BLKMAR = blkmar.value;
  watch.value_read(check.BLKMAR);
  const std::int32_t BSIZE = declared_size(check.BLKNUM, check.BLKMAR);
  // Neither word can be negative, so this means both are 0. A size of 128 passes, yet still needs
  // the full 144 header bytes in the file.
  if (BSIZE <= 0) {
    check.outcome = ImageOutcome::BadHeader;
    return check;
  }
  if (const platform::IoResult error = pass_header_rest(image); error != 0) return failed(error);
  const ImageRead<std::int64_t> sum = sum_data(image, BSIZE);
  if (sum.error != 0) return failed(sum.error);
  check.data_sum = sum.value;
  // The largest size, 65535 * 128 + 65535, leaves 8453871 data bytes; all at 255 they sum to
  // 2155737105, past 2147483647, which gives 0.
  check.raw_crc = raw_crc_of(sum.value);
  check.outcome = check.raw_crc == 0 ? ImageOutcome::NoRawCrc : ImageOutcome::RawCrc;
  return check;
}

}  // namespace core
