// CHECK: the CAS header check and the raw CRC of a candidate image, with the lines it shows.
// The image is read through the identification (cas_image.h) in file order, so a line stands
// before the read of the next header value, and a failed read stops the run here.
#include "core/cas_image.h"
#include "core/numtext.h"
#include "quernix/quernix.h"
#include "system/fatal.h"

namespace quernix {
namespace {

constexpr std::size_t kNameField = 12;

}  // namespace

std::uint8_t Quernix::GETBYTE_() {
  std::uint8_t byte = 0;
  platform::IOCHECK(F.next(byte), INF);
  return byte;
}

void Quernix::CHECK() {
  FCRC = 0;
  if (GETBYTE_() != core::kCasMark) {
    WRITELN({as_is(core::numtext::right_aligned(INF, kNameField)),
             own(" file isn't a valid CAS file. Skipped...")});
  } else {
    const core::ImageRead<std::int32_t> BLKNUM = core::read_word(F);
    platform::IOCHECK(BLKNUM.error, INF);
    WRITELN({as_is(core::numtext::decimal(BLKNUM.value))});
    const core::ImageRead<std::int32_t> BLKMAR = core::read_word(F);
    platform::IOCHECK(BLKMAR.error, INF);
    WRITELN({as_is(core::numtext::decimal(BLKMAR.value))});
    const std::int32_t BSIZE = core::declared_size(BLKNUM.value, BLKMAR.value);
    if (BSIZE <= 0) {
      WRITELN({as_is(core::numtext::right_aligned(INF, kNameField)),
               own(" file isn't have a valid CAS header. Skipped...")});
    } else {
      platform::IOCHECK(core::pass_header_rest(F), INF);
      const core::ImageRead<std::int32_t> sum = core::sum_data(F, BSIZE);
      platform::IOCHECK(sum.error, INF);
      FCRC = sum.value;
    }
  }
  platform::IOCHECK(F.close(), INF);
}

}  // namespace quernix
