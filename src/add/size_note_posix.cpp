/*
 * Keeps the size note on Linux: its reader tells an absent note from one that cannot be used, and
 * leaves judging the text to note_of_text. The writer returns true only when both the bytes and
 * the folder's entry are flushed, since a flushed file whose name is lost could not be found
 * again.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <span>

#include "add/catalogue_folder.h"
#include "add/size_note.h"
#include "platform/ioerror.h"
#include "system/posix/platform_posix.h"
#include "system/posix/posix_open.h"

namespace add {

NoteReading read_size_note(const std::string& catalogue) {
  NoteReading note;
  platform::posix::Look look;
  if (look.take(size_note_name(catalogue), platform::posix::Links::DoNotFollow) != 0) {
    // Only an absent note counts as None; any other failure is Unreadable, so that a note which
    // may exist is not passed over.
    if (look.system_error() == ENOENT) return note;
    note.state = NoteState::Unreadable;
    note.reason = "cannot be read (" + std::string(std::strerror(look.system_error())) + ")";
    return note;
  }
  note.state = NoteState::Unreadable;
  int fd = -1;
  if (look.open_read_only(fd) != 0) {
    note.reason = look.system_error() != 0
                      ? "cannot be read (" + std::string(std::strerror(look.system_error())) + ")"
                      : "not a regular file";
    return note;
  }
  const platform::posix::FdGuard held(fd);
  char text[kNoteLimit];
  std::size_t got = 0;
  std::size_t n = 0;
  // One read may give fewer bytes than asked for, so reading goes on to the end of the file or a
  // full buffer.
  do {
    if (const int error =
            platform::posix::read_some(fd, std::span<char>(text + got, kNoteLimit - got), n);
        error != 0) {
      note.reason = "cannot be read (" + std::string(std::strerror(error)) + ")";
      return note;
    }
    got += n;
  } while (n > 0 && got < kNoteLimit);
  return note_of_text(std::string_view(text, got));
}

bool write_size_note(const std::string& catalogue, std::int64_t size, std::string& reason) {
  const std::string name = size_note_name(catalogue);
  // With O_EXCL a note that already stands makes this fail, and the size it holds is kept.
  const platform::posix::FdGuard note(
      ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666));
  if (note.get() < 0) {
    reason = "its size note " + name + " cannot be created (" + system_reason() + ")";
    return false;
  }
  if (!platform::posix::write_all(note.get(), std::to_string(size) + "\n") ||
      ::fsync(note.get()) != 0 || !flush_folder_of(name)) {
    // Worded before the unlink, which could replace the system's last error.
    reason = "its size note " + name + " cannot be written (" + system_reason() + ")";
    ::unlink(name.c_str());
    return false;
  }
  return true;
}

bool remove_size_note(const std::string& catalogue, std::string& reason) {
  const std::string name = size_note_name(catalogue);
  // A note that is already gone is a failure here too.
  if (::unlink(name.c_str()) != 0 || !flush_folder_of(name)) {
    reason = "its size note " + name + " cannot be removed (" + system_reason() + ")";
    return false;
  }
  return true;
}

}  // namespace add
