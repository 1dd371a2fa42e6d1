// The names quernix-torol gives what it makes in a folder, and knows again in a later run.
#pragma once

#include <string_view>

namespace torol {

// Where a name of the folder is taken before it is compared and acted on (POSIX).
inline constexpr std::string_view kHeldPrefix = ".quernix-torol-held-";
// Where a copy into another file system is written before it gets its final name.
inline constexpr std::string_view kCopyPrefix = ".quernix-torol-copy-";

}  // namespace torol
