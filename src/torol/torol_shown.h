// Names as quernix-torol's report shows them: a line of the report must never look like
// another, on a terminal or anywhere else.
#pragma once

#include <string>
#include <string_view>

#include "core/visible_text.h"

namespace torol {

// How names are guarded: on POSIX the backslash too is written as `\\`, since a name may hold
// one; on Windows it only parts a path's folders (torol_acting_*.cpp).
extern const core::Visible kShownGuard;

// `bytes` with every control character (C0, DEL, C1), every byte that is not part of a valid
// UTF-8 character, the line separators and bidirectional controls (and on POSIX the backslash)
// written visibly, byte by byte: `\x1b`, `\xe1`, `\\`.
inline std::string shown(std::string_view bytes) { return core::visible(bytes, kShownGuard); }

// A catalogue line, which is in code page 1250, in the characters it means, shown as above.
inline std::string shown_catalogue(std::string_view line) {
  std::string out;
  core::append_visible_catalogue(out, line, kShownGuard);
  return out;
}

}  // namespace torol
