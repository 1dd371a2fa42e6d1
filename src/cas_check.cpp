// The CAS header check and the raw CRC of a candidate image.
//
// A CAS image starts with 0x11, then BLKNUM and BLKMAR as two-byte values, high byte first;
// the size it declares is BLKNUM * 128 + BLKMAR bytes from offset 0. The 144 header bytes are
// followed by the data, whose byte sum is the raw CRC.
#include <limits>

#include "fatal.h"
#include "numtext.h"
#include "quernix.h"

namespace quernix {
namespace {

constexpr std::uint8_t kCasMark = 0x11;
constexpr std::size_t kNameField = 12;

}  // namespace

std::uint8_t Quernix::GETBYTE_() {
  std::uint8_t byte = 0;
  platform::IOCHECK(F.next(byte), INF);
  return byte;
}

void Quernix::CHECK() {
  std::int32_t BLKNUM = 0;
  std::int32_t BLKMAR = 0;
  FCRC = 0;
  if (GETBYTE_() != kCasMark) {
    WRITELN({as_is(numtext::right_aligned(INF, kNameField)),
             own(" file isn't a valid CAS file. Skipped...")});
  } else {
    BLKNUM = GETBYTE_() * 256;
    BLKNUM += GETBYTE_();
    WRITELN({as_is(numtext::decimal(BLKNUM))});
    BLKMAR = GETBYTE_() * 256;
    BLKMAR += GETBYTE_();
    WRITELN({as_is(numtext::decimal(BLKMAR))});
    const std::int32_t BSIZE = BLKNUM * 128 + BLKMAR;
    if (BSIZE <= 0) {
      WRITELN({as_is(numtext::right_aligned(INF, kNameField)),
               own(" file isn't have a valid CAS header. Skipped...")});
    } else {
      std::uint8_t NULL_ = 0;
      for (I = 6; I <= 129; ++I) NULL_ = GETBYTE_();
      [[maybe_unused]] const std::uint8_t FTYPE = GETBYTE_();
      std::int32_t FSIZE = GETBYTE_();
      FSIZE = FSIZE * 256 + GETBYTE_();
      [[maybe_unused]] const std::uint8_t AUTORUN = GETBYTE_();
      for (I = 133; I <= 143; ++I) NULL_ = GETBYTE_();
      (void)NULL_;
      (void)FSIZE;
      // The sum is kept wide: an image whose data would sum past the 32-bit range gets no raw
      // CRC (FCRC 0), like an image without data. Every byte up to BSIZE is still read.
      std::int64_t sum = 0;
      const std::int32_t bound = BSIZE - 1;
      for (I = 144; I <= bound;) {
        // The data bytes, as many at a time as the buffer holds, in file order.
        std::size_t n = 0;
        platform::IOCHECK(
            F.add_bytes(static_cast<std::size_t>(bound) - static_cast<std::size_t>(I) + 1, sum, n),
            INF);
        I += static_cast<std::int32_t>(n);
      }
      FCRC = sum <= std::numeric_limits<std::int32_t>::max() ? static_cast<std::int32_t>(sum) : 0;
    }
  }
  platform::IOCHECK(F.close(), INF);
}

}  // namespace quernix
