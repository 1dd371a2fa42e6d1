// One image of the collection through the identification core: its status and raw CRC as the
// core finds them, and the catalogue's record for it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/byte_file.h"
#include "platform/platform.h"
#include "report/result.h"

namespace report {

struct Checked {
  Status status = Status::Unreadable;  // Unknown: a raw CRC, not looked up yet
  std::int32_t raw_crc = 0;
  std::string reason;  // Unreadable
};

// Checks the image open as `file`, of `size` bytes, through `buffer`, and lets it go.
Checked check(std::unique_ptr<platform::File> file, std::uint64_t size, core::ByteFile& buffer);

// Whether an image's bare name and a record's file-name line name the same file.
bool names_agree(std::string_view image_name, std::string_view file_name);

}  // namespace report
