// The note of the catalogue's size before an append, beside the catalogue (its name with
// ".quernix-add-size"): flushed before the first appended byte and removed once every record is
// flushed, so that after a SIGKILL or a power loss the next quernix-add knows where the
// catalogue ended and cuts it back there. The note holds the size in decimal and a line end.
#pragma once

#include <sys/types.h>

#include <string>

namespace add {

std::string size_note_name(const std::string& catalogue);

enum class NoteState { None, Stands, Unreadable };

struct NoteReading {
  NoteState state = NoteState::None;
  off_t size = 0;      // Stands
  std::string reason;  // Unreadable: why, in words
};

// The note as it stands now. It is looked at before it is opened, as the catalogue is.
NoteReading read_size_note(const std::string& catalogue);

// Creates the note (never over another file nor through a link) and flushes it and its name.
bool write_size_note(const std::string& catalogue, off_t size, std::string& reason);

// Removes the note and flushes its folder.
bool remove_size_note(const std::string& catalogue, std::string& reason);

}  // namespace add
