#include "add/images.h"

#include <utility>

#include "core/byte_file.h"
#include "core/cas_image.h"
#include "platform/ioerror.h"

namespace add {
namespace {

constexpr std::size_t kBufferSize = std::size_t{64} * 1024;

// Why an image that the check did not give a raw CRC has none, in words.
std::string reason_of(const core::ImageCheck& check, std::uint64_t size) {
  switch (check.outcome) {
    case core::ImageOutcome::RawCrc:
      return {};
    case core::ImageOutcome::NotCas:
      return "not a CAS image: the first byte is not 0x11";
    case core::ImageOutcome::BadHeader:
      return "a bad CAS header: BLKNUM and BLKMAR are both 0";
    case core::ImageOutcome::NoRawCrc:
      return core::declared_size(check.BLKNUM, check.BLKMAR) <= core::kCasHeaderSize
                 ? "no raw CRC: the header declares no data bytes"
                 : "no raw CRC: the data bytes are all 0, or sum past 2147483647";
    case core::ImageOutcome::ShortFile:
      if (size < static_cast<std::uint64_t>(core::kCasHeaderSize)) {
        return "cut short: the file ends inside the 144-byte header";
      }
      return "cut short: " + std::to_string(size) + " bytes, but the header declares " +
             std::to_string(core::declared_size(check.BLKNUM, check.BLKMAR));
    case core::ImageOutcome::ReadFailed:
      break;
  }
  return "not read (" + std::string(platform::ioerror::cause(check.error)) + ")";
}

class Checker final : public collection::Visitor {
 public:
  void image(collection::Image& image) override {
    CheckedImage checked{image.path, std::nullopt, {}};
    if (!image.file) {
      checked.reason = "not read (" + image.reason + ")";
    } else if (image.size == 0) {
      checked.reason = "not a CAS image: empty";
    } else if (const platform::IoResult error = bytes_.attach(std::move(image.file)); error != 0) {
      bytes_.release();
      checked.reason = "not read (" + std::string(platform::ioerror::cause(error)) + ")";
    } else {
      const core::ImageCheck check = core::check_image(bytes_);
      // Opened for reading only: a failed close loses nothing.
      if (bytes_.close() != 0) bytes_.release();
      if (check.outcome == core::ImageOutcome::RawCrc) {
        checked.raw_crc = check.raw_crc;
      } else {
        checked.reason = reason_of(check, image.size);
      }
    }
    images.push_back(std::move(checked));
  }

  void missing(const std::string& path, const std::string& reason) override {
    images.push_back({path, std::nullopt, "not found (" + reason + ")"});
  }

  std::vector<CheckedImage> images;

 private:
  core::ByteFile bytes_{kBufferSize};
};

}  // namespace

std::vector<CheckedImage> check_images(platform::Walk& system,
                                       const std::vector<std::string>& paths,
                                       collection::Recursion recursion) {
  Checker checker;
  collection::walk(system, paths, recursion, checker);
  return std::move(checker.images);
}

}  // namespace add
