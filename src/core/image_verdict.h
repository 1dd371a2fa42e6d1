// What an image is, decided once for every companion program: quernix-report's status and the
// reason beside it, and the reason quernix-torol and quernix-add give for an image they leave
// alone or out. Built on the check of the image (cas_image.h) and the file's size; quernix
// itself shows the same check in its own lines and stops.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/byte_file.h"
#include "core/cas_image.h"
#include "platform/platform.h"

namespace core {

enum class ImageStatus {
  Identified,  // the raw CRC is in the catalogue
  Unknown,     // the raw CRC is not in it
  NotCas,      // empty, or the first byte is not 0x11
  BadHeader,   // BLKNUM and BLKMAR both 0
  Short,       // the file ends before the check has read what it must
  NoRawCrc,    // a whole CAS image without a raw CRC
  Unreadable,  // the system refused a read
};

constexpr std::string_view status_name(ImageStatus status) {
  switch (status) {
    case ImageStatus::Identified:
      return "identified";
    case ImageStatus::Unknown:
      return "unknown";
    case ImageStatus::NotCas:
      return "not-cas";
    case ImageStatus::BadHeader:
      return "bad-header";
    case ImageStatus::Short:
      return "short";
    case ImageStatus::NoRawCrc:
      return "no-raw-crc";
    case ImageStatus::Unreadable:
      return "unreadable";
  }
  return "unknown";
}

struct ImageVerdict {
  ImageStatus status = ImageStatus::Unreadable;  // Unknown: a raw CRC, not looked up yet
  std::int32_t raw_crc = 0;                      // Unknown only
  std::string reason;  // every status but Unknown: why, in words for a person (ASCII)
};

// The verdict on a checked image whose file had `size` bytes before the check. An empty file is
// not-cas: the check stops at its first byte as at a cut image, but nothing in it is CAS.
[[nodiscard]] ImageVerdict judge_image(const ImageCheck& check, std::uint64_t size);

// The verdict on an image the system would not let be read from its start (`error`).
[[nodiscard]] ImageVerdict unreadable_image(platform::IoResult error);

// Checks the image open as `file`, of `size` bytes, from its first byte through `buffer`, and
// judges it. The file stays with `buffer`: the caller closes, releases or keeps it.
[[nodiscard]] ImageVerdict judge_file(ByteFile& buffer, std::unique_ptr<platform::File> file,
                                      std::uint64_t size);

}  // namespace core
