// The program's texts are in DOS code page 852; a UTF-8 terminal needs them in UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace codepage {

// Appends `text`, read as code page 852, to `out` in UTF-8.
void append_cp852_as_utf8(std::string& out, std::string_view text);

}  // namespace codepage
