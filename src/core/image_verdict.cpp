#include "core/image_verdict.h"

#include <string>
#include <utility>

#include "platform/ioerror.h"

namespace core {
namespace {

constexpr auto kHeaderSize = static_cast<std::uint64_t>(kCasHeaderSize);

std::string bytes(std::uint64_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

// Where the file ends: inside the header, or short of the size its header declares. A header
// that declares 144 bytes or fewer is still read whole, so a cut one is cut in the header.
std::string cut_short(const ImageCheck& check, std::uint64_t size) {
  if (size < kHeaderSize) {
    return "cut short: the file ends inside the 144-byte header, after " + bytes(size);
  }
  const std::int32_t bsize = declared_size(check.BLKNUM, check.BLKMAR);
  if (bsize <= kCasHeaderSize) return "cut short: the file ended inside the 144-byte header";
  const auto declared = static_cast<std::uint64_t>(bsize);
  if (size < declared) {
    return "cut short: the header declares " + bytes(declared) + ", the file has " +
           std::to_string(size);
  }
  // A size that the reads do not bear out: the file shrank meanwhile, or its size is unknown.
  return "cut short: the file ended before the " + bytes(declared) + " the header declares";
}

std::string no_raw_crc(const ImageCheck& check) {
  const std::int32_t bsize = declared_size(check.BLKNUM, check.BLKMAR);
  if (bsize <= kCasHeaderSize) {
    return "no raw CRC: the header declares " + bytes(static_cast<std::uint64_t>(bsize)) +
           ", no data after the header";
  }
  return check.data_sum == 0 ? "no raw CRC: the data bytes are all 0"
                             : "no raw CRC: the data bytes sum past 2147483647";
}

}  // namespace

ImageVerdict judge_image(const ImageCheck& check, std::uint64_t size) {
  switch (check.outcome) {
    case ImageOutcome::RawCrc:
      return {ImageStatus::Unknown, check.raw_crc, {}};
    case ImageOutcome::NotCas:
      return {ImageStatus::NotCas, 0, "not a CAS image: the first byte is not 0x11"};
    case ImageOutcome::BadHeader:
      return {ImageStatus::BadHeader, 0, "a bad CAS header: BLKNUM and BLKMAR are both 0"};
    case ImageOutcome::NoRawCrc:
      return {ImageStatus::NoRawCrc, 0, no_raw_crc(check)};
    case ImageOutcome::ShortFile:
      if (size == 0) return {ImageStatus::NotCas, 0, "the file is empty"};
      return {ImageStatus::Short, 0, cut_short(check, size)};
    case ImageOutcome::ReadFailed:
      break;
  }
  return unreadable_image(check.error);
}

ImageVerdict unreadable_image(platform::IoResult error) {
  return {ImageStatus::Unreadable, 0, std::string(platform::ioerror::cause(error))};
}

ImageVerdict judge_file(ByteFile& buffer, std::unique_ptr<platform::File> file,
                        std::uint64_t size) {
  if (const platform::IoResult error = buffer.attach(std::move(file)); error != 0) {
    return unreadable_image(error);
  }
  return judge_image(check_image(buffer), size);
}

}  // namespace core
