// What the catalogue's size note does to the catalogue, on every system: honoured when the
// catalogue is opened, and the cut back after a failed append.
#include "add/catalogue_file.h"
#include "add/catalogue_folder.h"
#include "add/size_note.h"

namespace add {

// Under the lock: a note that stands was left by a run stopped during its append, and no byte
// past the size it holds is a record. --apply cuts the catalogue back to it; a dry run, or a
// catalogue that cannot be written, only leaves those bytes unread.
bool CatalogueFile::take_note(std::string& refusal) {
  const NoteReading note = read_size_note(name_);
  if (note.state == NoteState::None) return true;
  const std::string note_name = size_note_name(name_);
  if (note.state == NoteState::Unreadable || note.size > size_) {
    refusal = "its size note " + note_name + " " +
              (note.state == NoteState::Unreadable ? note.reason
                                                   : "holds a size past the catalogue's end") +
              "; check the catalogue, then remove the note";
    return false;
  }
  if (note.size == size_) {
    // Stopped before its first byte: nothing to cut back, and --apply removes the note.
    return !writable_fd_ || !unwritable_.empty() || remove_size_note(name_, refusal);
  }
  const std::string sizes =
      " from " + std::to_string(size_) + " to " + std::to_string(note.size) + " bytes";
  const std::string cause =
      ", the size " + note_name + " holds from a run stopped during its append";
  if (!writable_fd_ || !unwritable_.empty()) {
    notice_ =
        "read up to " + std::to_string(note.size) + " bytes of " + std::to_string(size_) + cause +
        (unwritable_.empty() ? "; --apply cuts it back first" : "; not cut back: " + unwritable_);
  } else {
    if (!cut_to(note.size)) {
      refusal = "cannot be cut back" + sizes + cause + " (" + system_reason() + ")";
      return false;
    }
    if (!remove_size_note(name_, refusal)) return false;
    notice_ = "cut back" + sizes + cause;
  }
  bytes_.resize(static_cast<std::size_t>(note.size));
  size_ = note.size;
  return true;
}

// Back to the size read under the lock, flushed; then the note goes. Where the cut fails the
// note stays, and the next run cuts back.
void CatalogueFile::cut_back() {
  if (!cut_to(size_)) return;
  std::string ignored;
  if (read_size_note(name_).state == NoteState::Stands) remove_size_note(name_, ignored);
}

}  // namespace add
