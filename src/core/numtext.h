// Numbers and fields as the program writes them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace core::numtext {

// The shortest decimal form, with "-" only before a negative value.
std::string decimal(std::int32_t value);

// `text` preceded by blanks up to `width` bytes; a longer text is written whole.
std::string right_aligned(std::string_view text, std::size_t width);

}  // namespace core::numtext
