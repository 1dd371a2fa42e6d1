#include "identify.h"

#include "cas_image.h"
#include "ioerror.h"

namespace report {

namespace {

Checked check_open(std::unique_ptr<platform::File> file, platform::ByteFile& buffer) {
  Checked out;
  if (const platform::IoResult error = buffer.attach(std::move(file)); error != 0) {
    buffer.release();
    out.reason = platform::ioerror::cause(error);
    return out;
  }
  const quernix::ImageCheck image = quernix::check_image(buffer);
  buffer.release();  // read only: nothing a close could lose
  switch (image.outcome) {
    case quernix::ImageOutcome::RawCrc:
      out.status = Status::Unknown;
      out.raw_crc = image.raw_crc;
      break;
    case quernix::ImageOutcome::NotCas:
      out.status = Status::NotCas;
      break;
    case quernix::ImageOutcome::BadHeader:
      out.status = Status::BadHeader;
      break;
    case quernix::ImageOutcome::NoRawCrc:
      out.status = Status::NoRawCrc;
      break;
    case quernix::ImageOutcome::ShortFile:
      out.status = Status::Short;
      break;
    case quernix::ImageOutcome::ReadFailed:
      out.status = Status::Unreadable;
      out.reason = platform::ioerror::cause(image.error);
      break;
  }
  return out;
}

}  // namespace

Checked check(std::unique_ptr<platform::File> file, std::uint64_t size,
              platform::ByteFile& buffer) {
  Checked out = check_open(std::move(file), buffer);
  // An empty file is no CAS file, though the check stops at its first byte as at a cut one.
  if (out.status == Status::Short && size == 0) out.status = Status::NotCas;
  return out;
}

}  // namespace report
