// Whether a file's name and a catalogue record's file-name line name the same file: the same
// text, letters compared without regard to case. The one rule of every program that weighs a
// name against the catalogue.
#pragma once

#include <string_view>

namespace core {

// `file_name` is a name as the system gives it (UTF-8 on Linux, and as the companions carry
// names on Windows); one that is not valid UTF-8 is taken as its bytes. `record_line` is a
// catalogue line, in code page 1250. They agree when they are the same characters, every cased
// letter of code page 1250 (ASCII, Á/á, Ő/ő, Ž/ž, Ł/ł...) taken without regard to case and
// nothing else folded: ARVIZ.CAS does not agree with ÁRVÍZ.CAS. A character that code page 1250
// lacks, and the five bytes it leaves undefined, agree with nothing.
bool names_agree(std::string_view file_name, std::string_view record_line);

}  // namespace core
