// Texts from outside (names from a folder or a batch, catalogue lines) written so that nothing is
// lost and no line can be made to look like another: what a reader could not see, or would take
// for something else, is written out as \xhh (lower-case hexadecimal), byte by byte.
#pragma once

#include <string>
#include <string_view>

namespace core {

enum class Visible {
  // A field a program reads back (TSV): a backslash as "\\"; control bytes (C0 and DEL) and bytes
  // that are not part of a valid UTF-8 character as \xhh.
  Field,
  // A UTF-8 terminal, the one rule of every text a person is shown there: as \xhh the control
  // bytes (C0 and DEL), the bytes that are not UTF-8, and the C1 controls, the line and
  // paragraph separators and the bidirectional controls, which move the cursor, break or
  // reorder what a terminal shows just as a control byte can.
  Person,
  // A terminal of a single-byte code page: control bytes as \xhh, every other byte as it is.
  SingleByte,
  // A report whose lines must not be forged on a terminal nor read otherwise anywhere else: the
  // rule of Person, and a backslash as "\\", so that no name reads as the escape of another.
  Guarded,
};

void append_visible(std::string& out, std::string_view text, Visible rule);

// A catalogue line (code page 1250, the catalogue's) for a UTF-8 reader: decoded by the whole
// code page, then written by `rule`.
void append_visible_catalogue(std::string& out, std::string_view line, Visible rule);

inline std::string visible(std::string_view text, Visible rule) {
  std::string out;
  out.reserve(text.size());
  append_visible(out, text, rule);
  return out;
}

}  // namespace core
