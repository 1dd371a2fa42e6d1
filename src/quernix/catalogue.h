// The program catalogue "quernixa.txt": three lines a record (the full name in code page 1250,
// the file name, the raw CRC as decimal text), read through for every lookup (FINDCRC).
#pragma once

#include <string_view>

namespace quernix {

inline constexpr std::string_view kCatalogueName = "quernixa.txt";

}  // namespace quernix
