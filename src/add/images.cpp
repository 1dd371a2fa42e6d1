/*
 * Walks the paths and turns each image or missing path that the walk reports into one
 * CheckedImage, in the order reported. The walk calls the visitor, which has the core judge each
 * file that could be opened, and the list is moved out once the walk is over. An entry gets a raw
 * CRC or a reason, not both.
 */
#include "add/images.h"

#include <utility>

#include "core/byte_file.h"
#include "core/image_verdict.h"

namespace add {
namespace {

constexpr std::size_t kBufferSize = std::size_t{64} * 1024;

// Why an image has no raw CRC, in core's words; a failed read as the walk's failures are said.
std::string reason_of(const core::ImageVerdict& verdict) {
  return verdict.status == core::ImageStatus::Unreadable ? "not read (" + verdict.reason + ")"
                                                         : verdict.reason;
}

class Checker final : public collection::Visitor {
 public:
  void image(collection::Image& image) override {
    CheckedImage checked{image.path, std::nullopt, {}};
    if (!image.file) {
      checked.reason = "not read (" + image.reason + ")";
    } else {
      platform::FileState state;
      std::int64_t now_ns = 0;
      // Asked before the file is moved into judge_file below. Without a state, the later look in
      // the library cannot tell this image's own file from another one of its name.
      if (image.file->state(state, now_ns)) checked.state = state;
      const core::ImageVerdict verdict =
          core::judge_file(bytes_, std::move(image.file), image.size);
      // Opened for reading only: a failed close loses nothing.
      if (bytes_.close() != 0) bytes_.release();
      if (verdict.status == core::ImageStatus::Unknown) {
        checked.raw_crc = verdict.raw_crc;
      } else {
        checked.reason = reason_of(verdict);
      }
    }
    images.push_back(std::move(checked));
  }

  void missing(const std::string& path, const std::string& reason) override {
    images.push_back({path, std::nullopt, "not found (" + reason + ")"});
  }

  std::vector<CheckedImage> images;

 private:
  // One buffer serves the whole walk, so image() must close or release each file before the next
  // is judged.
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
