/*
 * Keeps the size note on Windows through the system's own file calls. The reader first looks at
 * the name's attributes, then opens it and checks what it got, because the name can change between
 * the two; the text goes to note_of_text. The writer needs a name not yet taken and reports
 * success only after the bytes are flushed.
 */
#include <windows.h>

#include "add/catalogue_folder.h"
#include "add/size_note.h"
#include "system/win32/win32_layer.h"

namespace add {
namespace {

using platform::win32::system_path;

// Closes its handle on every return. Copying is deleted because two owners would close the same
// handle twice.
class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

// A missing folder on the path means that there is no note either.
bool missing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

}  // namespace

NoteReading read_size_note(const std::string& catalogue) {
  NoteReading note;
  const std::wstring name = system_path(size_note_name(catalogue));
  const DWORD attributes = GetFileAttributesW(name.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES && missing(GetLastError())) return note;
  note.state = NoteState::Unreadable;
  // Attributes that could not be read for another reason decide nothing here: the open below then
  // gives the error.
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
    note.reason = "not a regular file";
    return note;
  }
  // If a link took the name since the look, this flag opens the link itself and not its target.
  // Sharing only reads keeps writers out meanwhile.
  const Handle held(CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (held.get() == INVALID_HANDLE_VALUE) {
    // Removed between the look and the open: a fresh reading says None, as note is already marked
    // Unreadable.
    if (missing(GetLastError())) return {};
    note.reason = "cannot be read (" + system_reason() + ")";
    return note;
  }
  if (GetFileType(held.get()) != FILE_TYPE_DISK) {
    note.reason = "not a regular file";
    return note;
  }
  char text[kNoteLimit];
  DWORD got = 0;
  DWORD n = 0;
  do {
    if (!ReadFile(held.get(), text + got, static_cast<DWORD>(kNoteLimit) - got, &n, nullptr)) {
      note.reason = "cannot be read (" + system_reason() + ")";
      return note;
    }
    got += n;
  } while (n > 0 && got < kNoteLimit);
  return note_of_text(std::string_view(text, got));
}

bool write_size_note(const std::string& catalogue, std::int64_t size, std::string& reason) {
  const std::string name = size_note_name(catalogue);
  const std::wstring wide = system_path(name);
  // CREATE_NEW fails on a note that already stands, and share mode 0 keeps others from opening
  // this one until it is closed.
  const Handle note(CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (note.get() == INVALID_HANDLE_VALUE) {
    reason = "its size note " + name + " cannot be created (" + system_reason() + ")";
    return false;
  }
  const std::string text = std::to_string(size) + "\n";
  DWORD written = 0;
  // A write that took fewer bytes than the text counts as failed.
  if (!WriteFile(note.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
      written != text.size() || !FlushFileBuffers(note.get())) {
    reason = "its size note " + name + " cannot be written (" + system_reason() + ")";
    DeleteFileW(wide.c_str());
    return false;
  }
  return true;
}

bool remove_size_note(const std::string& catalogue, std::string& reason) {
  const std::string name = size_note_name(catalogue);
  if (!DeleteFileW(system_path(name).c_str())) {
    reason = "its size note " + name + " cannot be removed (" + system_reason() + ")";
    return false;
  }
  return true;
}

}  // namespace add
