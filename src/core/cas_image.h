// The identification of one candidate image: its CAS header and its raw CRC, the sum of its data
// bytes. Decides and returns; what is shown of it, and when a failed read ends a run, is the
// caller's.
//
// A CAS image starts with 0x11, then BLKNUM and BLKMAR as two-byte values, high byte first;
// the size it declares is BLKNUM * 128 + BLKMAR bytes from offset 0. The 144 header bytes are
// followed by the data, whose byte sum is the raw CRC.
#pragma once

#include <cstdint>
#include <limits>

#include "core/byte_file.h"
#include "platform/platform.h"

namespace core {

inline constexpr std::uint8_t kCasMark = 0x11;
inline constexpr std::int32_t kCasHeaderSize = 144;

// BSIZE: the size in bytes that the header declares, counted from offset 0.
constexpr std::int32_t declared_size(std::int32_t BLKNUM, std::int32_t BLKMAR) {
  return BLKNUM * 128 + BLKMAR;
}

// A value read from the image, or the error of the read that could not give it.
template <typename T>
struct ImageRead {
  platform::IoResult error = 0;
  T value{};
};

// One two-byte header value (BLKNUM, BLKMAR), high byte first.
[[nodiscard]] ImageRead<std::int32_t> read_word(core::ByteFile& image);
// Passes over the rest of the header, offsets 5 to 143, once BLKNUM and BLKMAR are read.
[[nodiscard]] platform::IoResult pass_header_rest(core::ByteFile& image);
// The sum of the data bytes that end just before offset `bsize`, read from offset 144 on, kept
// wide: 0 when there are none. Every byte up to `bsize` is read.
[[nodiscard]] ImageRead<std::int64_t> sum_data(core::ByteFile& image, std::int32_t bsize);

// The raw CRC that a data sum gives: the sum, or 0 (none) when it is past the signed 32-bit range.
constexpr std::int32_t raw_crc_of(std::int64_t sum) {
  return sum <= std::numeric_limits<std::int32_t>::max() ? static_cast<std::int32_t>(sum) : 0;
}

enum class ImageOutcome {
  RawCrc,      // a CAS image with a raw CRC
  NotCas,      // the first byte is not 0x11
  BadHeader,   // BLKNUM and BLKMAR are both 0
  NoRawCrc,    // no data (a size of 144 or less), all data bytes 0, or a sum past the range
  ShortFile,   // the image ends before a byte that the check needs
  ReadFailed,  // the system refused a read: `error`
};

struct ImageCheck {
  ImageOutcome outcome = ImageOutcome::NotCas;
  platform::IoResult error = 0;  // the failed read's error (ShortFile, ReadFailed)
  std::int32_t BLKNUM = 0;       // as far as they were read
  std::int32_t BLKMAR = 0;
  std::int32_t raw_crc = 0;   // RawCrc only
  std::int64_t data_sum = 0;  // RawCrc and NoRawCrc: the data bytes' sum, kept wide
};

// Sees each header value (BLKNUM, then BLKMAR) as soon as it is read, before the next read: the
// scan shows them so, and a failed write ends its check there (by a throw, the image open).
class HeaderWatch {
 public:
  virtual ~HeaderWatch() = default;
  virtual void value_read(std::int32_t value) = 0;
};

// The whole check of an image read from its first byte. The image stays open.
[[nodiscard]] ImageCheck check_image(core::ByteFile& image);
[[nodiscard]] ImageCheck check_image(core::ByteFile& image, HeaderWatch& watch);

}  // namespace core
