// The note of the catalogue's size before an append, beside the catalogue (its name with
// ".quernix-add-size"): flushed before the first appended byte and removed once every record is
// flushed, so that after a SIGKILL or a power loss the next quernix-add knows where the
// catalogue ended and cuts it back there. The note holds the size in decimal and a line end.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace add {

std::string size_note_name(const std::string& catalogue);

enum class NoteState { None, Stands, Unreadable };

struct NoteReading {
  NoteState state = NoteState::None;
  std::int64_t size = 0;  // Stands
  std::string reason;     // Unreadable: why, in words
};

// The note of the bytes `text` that a note file holds (read up to kNoteLimit bytes).
inline constexpr std::size_t kNoteLimit = 32;  // longer than any size a note holds
NoteReading note_of_text(std::string_view text);

// The note as it stands now. It is looked at before it is opened, as the catalogue is.
NoteReading read_size_note(const std::string& catalogue);

// Creates the note (never over another file nor through a link) and flushes it and its name.
bool write_size_note(const std::string& catalogue, std::int64_t size, std::string& reason);

// Removes the note and flushes its folder.
bool remove_size_note(const std::string& catalogue, std::string& reason);

}  // namespace add
