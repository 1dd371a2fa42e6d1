// One image of the collection through the identification core: its verdict as the core gives
// it.
#pragma once

#include <cstdint>
#include <memory>

#include "core/byte_file.h"
#include "core/image_verdict.h"
#include "platform/platform.h"

namespace report {

// Checks the image open as `file`, of `size` bytes, through `buffer`, and lets it go: core's
// verdict on it.
core::ImageVerdict check(std::unique_ptr<platform::File> file, std::uint64_t size,
                         core::ByteFile& buffer);

}  // namespace report
