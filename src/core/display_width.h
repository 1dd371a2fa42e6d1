// How many columns of a terminal a text takes.
#pragma once

#include <cstddef>
#include <string_view>

namespace core {

// The columns `text` (UTF-8) takes on a terminal: two for a wide character (East Asian wide and
// full-width ones), none for a combining mark or a format character, one for every other
// character and for each byte that is not part of a valid UTF-8 character.
std::size_t display_width(std::string_view text);

}  // namespace core
