// CHECK: the CAS header check and the raw CRC of a candidate image, with the lines it shows.
// The decision is the identification's (cas_image.h), the one the companion programs judge an
// image by; CHECK shows each header value as it is read, before the next read, then what the
// check came to, and a failed read stops the run there. The bytes are read through `F`'s buffer
// in file order, which takes the place of the design's one-byte GETBYTE_.
#include "core/cas_image.h"
#include "core/numtext.h"
#include "quernix/quernix.h"
#include "system/fatal.h"

namespace quernix {
namespace {

constexpr std::size_t kNameField = 12;

}  // namespace

void Quernix::CHECK() {
  // A member's local class reaches the routines as CHECK does.
  class ShownValues final : public core::HeaderWatch {
   public:
    explicit ShownValues(Quernix& q) : q_(q) {}
    void value_read(std::int32_t value) override {
      q_.WRITELN({as_is(core::numtext::decimal(value))});
    }

   private:
    Quernix& q_;
  } shown(*this);

  FCRC = 0;
  const core::ImageCheck check = core::check_image(F, shown);
  switch (check.outcome) {
    case core::ImageOutcome::NotCas:
      WRITELN({as_is(core::numtext::right_aligned(INF, kNameField)),
               own(" file isn't a valid CAS file. Skipped...")});
      break;
    case core::ImageOutcome::BadHeader:
      WRITELN({as_is(core::numtext::right_aligned(INF, kNameField)),
               own(" file isn't have a valid CAS header. Skipped...")});
      break;
    case core::ImageOutcome::RawCrc:
    case core::ImageOutcome::NoRawCrc:
      FCRC = check.raw_crc;
      break;
    case core::ImageOutcome::ShortFile:
    case core::ImageOutcome::ReadFailed:
      platform::IOCHECK(check.error, INF);
      break;
  }
  platform::IOCHECK(F.close(), INF);
}

}  // namespace quernix
