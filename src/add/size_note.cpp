/*
 * Turns the bytes a platform's reader took from the note into a size that stands or a reason that
 * it does not.
 */
#include "add/size_note.h"

#include <charconv>

namespace add {

std::string size_note_name(const std::string& catalogue) { return catalogue + ".quernix-add-size"; }

NoteReading note_of_text(std::string_view text) {
  NoteReading note;
  note.state = NoteState::Unreadable;
  long long size = -1;
  const char* const last = text.data() + text.size();
  const auto [end, error] = std::from_chars(text.data(), last, size);
  // The line end shows the note is whole: "40" left of "4096\n" is refused, not read as 40.
  if (error != std::errc() || size < 0 || end + 1 != last || *end != '\n') {
    note.reason = "holds no size";
    return note;
  }
  note.state = NoteState::Stands;
  note.size = static_cast<std::int64_t>(size);
  return note;
}

}  // namespace add
