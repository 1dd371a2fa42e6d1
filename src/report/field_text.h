// How the bytes of names and texts go into a report's fields so that nothing is lost or forged:
// UTF-8 kept, everything else written out or replaced, as each format asks.
#pragma once

#include <string>
#include <string_view>

namespace report {

// `text` in valid UTF-8, each byte that does not belong to a UTF-8 character as U+FFFD.
std::string utf8_replacing(std::string_view text);

// True when `text` holds a byte that is not UTF-8, or a control byte.
bool needs_hex(std::string_view text);

// The bytes of `text` as lower-case hexadecimal digits, two a byte.
std::string hex_bytes(std::string_view text);

// A catalogue text (code page 1250) in UTF-8, by the whole code page.
std::string catalogue_utf8(std::string_view text);

}  // namespace report
