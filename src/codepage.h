// The code pages of the program's texts. The catalogue's full names are in Windows code page
// 1250; the program's own texts, and the full names once converted, in DOS code page 852; a
// UTF-8 terminal needs code page 852 shown as UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace quernix {

// Converts the 18 accented Hungarian letters from code page 1250 to code page 852 and keeps
// every other byte; the result has the same length.
std::string WIN2DOS(std::string SW);

// Appends `text`, read as code page 852, to `out` in UTF-8.
void append_cp852_as_utf8(std::string& out, std::string_view text);

}  // namespace quernix
