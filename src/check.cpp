// The CAS header check and the raw CRC of a candidate image.
//
// A CAS image starts with 0x11, then BLKNUM and BLKMAR as two-byte values, high byte first;
// the size it declares is BLKNUM * 128 + BLKMAR bytes from offset 0. The 144 header bytes are
// followed by the data, whose byte sum is the raw CRC.
#include <algorithm>
#include <limits>
#include <span>

#include "fatal.h"
#include "ioerror.h"
#include "numtext.h"
#include "quernix.h"

namespace quernix {
namespace {

constexpr std::uint8_t kCasMark = 0x11;
constexpr std::size_t kNameField = 12;

// Refills the buffer of `file`; an image that has no byte left where one is needed is stop 100.
[[gnu::noinline]] platform::IoResult refill(ByteFile& file) {
  std::size_t got = 0;
  if (const platform::IoResult result = file.handle->read(file.buffer, got); result != 0) {
    return result;
  }
  file.pos = 0;
  file.end = got;
  return got == 0 ? ioerror::kReadPastEnd : 0;
}

std::int64_t sum_of(std::span<const char> bytes) {
  std::int64_t sum = 0;
  for (const char c : bytes) sum += static_cast<unsigned char>(c);
  return sum;
}

}  // namespace

std::uint8_t Quernix::GETBYTE_() {
  if (F.pos == F.end) platform::IOCHECK(refill(F), INF);
  return static_cast<std::uint8_t>(F.buffer[F.pos++]);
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
        if (F.pos == F.end) platform::IOCHECK(refill(F), INF);
        const std::size_t n = std::min(
            F.end - F.pos, static_cast<std::size_t>(bound) - static_cast<std::size_t>(I) + 1);
        sum += sum_of(std::span<const char>(F.buffer).subspan(F.pos, n));
        F.pos += n;
        I += static_cast<std::int32_t>(n);
      }
      FCRC = sum <= std::numeric_limits<std::int32_t>::max() ? static_cast<std::int32_t>(sum) : 0;
    }
  }
  platform::IOCHECK(F.handle->close(), INF);
  F.handle.reset();
}

}  // namespace quernix
