// The code pages of the program's texts. The catalogue's full names are in Windows code page
// 1250; the program's own texts, and the full names once converted, in DOS code page 852; a
// UTF-8 terminal needs code page 852 shown as UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace core {

// Converts the 18 accented Hungarian letters from code page 1250 to code page 852 and keeps
// every other byte; the result has the same length.
std::string WIN2DOS(std::string SW);

// Appends `text`, read as code page 852, to `out` in UTF-8.
void append_cp852_as_utf8(std::string& out, std::string_view text);

// Appends `text`, read as code page 1250 (the catalogue's), to `out` in UTF-8, by the whole
// code page; its five undefined bytes become U+FFFD.
void append_cp1250_as_utf8(std::string& out, std::string_view text);

// Converts UTF-8 `text` to code page 1250 into `out`; false when it is not valid UTF-8 or holds
// a character that code page 1250 lacks.
bool utf8_to_cp1250(std::string_view text, std::string& out);

}  // namespace core
