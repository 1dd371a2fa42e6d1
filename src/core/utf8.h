// UTF-8, read strictly and written: the form of names on Linux and of the companion programs'
// machine-readable output.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace core {

// Reads the character at `pos` into `code` and moves `pos` past it. False for a byte that does
// not begin a valid character (a stray continuation byte, an overlong form, a surrogate, a value
// past U+10FFFF, a cut sequence): `pos` then moves one byte on.
bool next_utf8(std::string_view text, std::size_t& pos, char32_t& code);

// True when every byte of `text` belongs to a valid UTF-8 character.
bool is_valid_utf8(std::string_view text);

// Appends `code` (at most U+10FFFF, no surrogate) in UTF-8.
void append_utf8(std::string& out, char32_t code);

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

}  // namespace core
