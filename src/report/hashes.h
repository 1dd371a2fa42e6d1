// --hashes: each image's CRC32, MD5 and SHA-1 of the whole file, taken as its check reads it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "core/byte_file.h"
#include "core/image_verdict.h"
#include "platform/digests.h"
#include "platform/platform.h"

namespace report {

class ImageHashes final : public core::ByteSink {
 public:
  ImageHashes() : hasher_(platform::make_hasher()) {}

  // Checks the image open as `file` through `buffer`, as check() in identify.h does, its bytes
  // fed to the digests in the same pass; then reads the rest of the file past the size the
  // image declares. `digests` stays empty when the file could not be read whole.
  core::ImageVerdict check(std::unique_ptr<platform::File> file, std::uint64_t size,
                           core::ByteFile& buffer, std::optional<platform::Digests>& digests);

  void take(std::span<const char> bytes) override { hasher_->feed(bytes); }

 private:
  std::unique_ptr<platform::Hasher> hasher_;
};

}  // namespace report
