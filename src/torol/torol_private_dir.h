// quernix-torol's private directories (the companion frame's, under its own prefixes).
#pragma once

#include <string_view>

#include "companion/private_dir.h"

namespace torol {

using companion::private_dir_name;
using companion::PrivateDir;
using companion::random_suffix;

// Where a name of the folder is taken before it is compared and acted on.
inline constexpr std::string_view kHeldPrefix = ".quernix-torol-held-";
// Where a copy into another file system is written before it gets its final name.
inline constexpr std::string_view kCopyPrefix = ".quernix-torol-copy-";

}  // namespace torol
