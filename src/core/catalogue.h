// The program catalogue "quernixa.txt": three lines a record (the full name in code page 1250,
// the file name, the raw CRC as decimal text), the one name every program opens it by.
#pragma once

#include <string_view>

namespace core {

inline constexpr std::string_view kCatalogueName = "quernixa.txt";

}  // namespace core
