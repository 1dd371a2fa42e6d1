// One image of the collection through the identification core: its verdict as the core gives
// it, and whether its name agrees with the catalogue's record for it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/byte_file.h"
#include "core/image_verdict.h"
#include "platform/platform.h"

namespace report {

// Checks the image open as `file`, of `size` bytes, through `buffer`, and lets it go: core's
// verdict on it.
core::ImageVerdict check(std::unique_ptr<platform::File> file, std::uint64_t size,
                         core::ByteFile& buffer);

// Whether an image's bare name and a record's file-name line name the same file.
bool names_agree(std::string_view image_name, std::string_view file_name);

}  // namespace report
