#include "report/identify.h"

#include "core/cas_image.h"
#include "core/catalogue_search.h"
#include "platform/ioerror.h"

namespace report {

namespace {

Checked check_open(std::unique_ptr<platform::File> file, core::ByteFile& buffer) {
  Checked out;
  if (const platform::IoResult error = buffer.attach(std::move(file)); error != 0) {
    buffer.release();
    out.reason = platform::ioerror::cause(error);
    return out;
  }
  const core::ImageCheck image = core::check_image(buffer);
  buffer.release();  // read only: nothing a close could lose
  switch (image.outcome) {
    case core::ImageOutcome::RawCrc:
      out.status = Status::Unknown;
      out.raw_crc = image.raw_crc;
      break;
    case core::ImageOutcome::NotCas:
      out.status = Status::NotCas;
      break;
    case core::ImageOutcome::BadHeader:
      out.status = Status::BadHeader;
      break;
    case core::ImageOutcome::NoRawCrc:
      out.status = Status::NoRawCrc;
      break;
    case core::ImageOutcome::ShortFile:
      out.status = Status::Short;
      break;
    case core::ImageOutcome::ReadFailed:
      out.status = Status::Unreadable;
      out.reason = platform::ioerror::cause(image.error);
      break;
  }
  return out;
}

}  // namespace

Checked check(std::unique_ptr<platform::File> file, std::uint64_t size, core::ByteFile& buffer) {
  Checked out = check_open(std::move(file), buffer);
  // An empty file is no CAS file, though the check stops at its first byte as at a cut one.
  if (out.status == Status::Short && size == 0) out.status = Status::NotCas;
  return out;
}

bool names_agree(std::string_view image_name, std::string_view file_name) {
  return core::same_name_ignoring_case(image_name, file_name);
}

}  // namespace report
