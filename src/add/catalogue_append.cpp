// The append to a catalogue that exists, on every system, so that every reader sees the
// catalogue as it was or with all the new records: a Ctrl-Z ends the catalogue for every lookup
// (the line rules of quernix, quernix-report and quernix-torol alike), so the records are
// written behind one, flushed, and only then does their first byte take the Ctrl-Z's place, in
// a write of one byte that no signal or crash can split. The size note beside the catalogue,
// flushed first, tells the next run where to cut back to after a kill or a power loss; the
// next run honours it when it opens the catalogue.
#include "add/catalogue_file.h"
#include "add/catalogue_folder.h"
#include "add/signal_hold.h"
#include "add/size_note.h"
#include "add/stop_point.h"

namespace add {
namespace {

constexpr char kCtrlZ = '\x1A';

}  // namespace

AppendOutcome CatalogueFile::named_at_last(std::string& reason) {
  stop_point(Step::Appended);
  std::string where;
  if (!name_leads_here(where)) {
    reason = where;
    return AppendOutcome::Elsewhere;
  }
  return AppendOutcome::Added;
}

bool CatalogueFile::drop_stray_note(std::string& refusal) {
  if (read_size_note(name_).state == NoteState::None) return true;
  if (!remove_size_note(name_, refusal)) return false;
  notice_ = "removed " + size_note_name(name_) + ", which stood beside no catalogue";
  return true;
}

AppendOutcome CatalogueFile::append(std::string_view records, std::string& reason) {
  const SignalHold hold;
  if (!exists_) return create(records, reason);
  if (!unwritable_.empty()) {
    reason = unwritable_;
    return AppendOutcome::Refused;
  }
  return grow(records, reason);
}

AppendOutcome CatalogueFile::grow(std::string_view records, std::string& reason) {
  stop_point(Step::Locked);
  std::string where;
  if (!name_leads_here(where)) {
    reason = "its name leads to another file by now (renamed or replaced while it was read)";
    return AppendOutcome::Refused;
  }
  if (!size_unchanged()) {
    reason = "changed by another program while it was read";
    return AppendOutcome::Refused;
  }
  if (records.empty()) return AppendOutcome::Added;
  if (!write_size_note(name_, size_, reason)) return AppendOutcome::Refused;
  stop_point(Step::Noted);
  const std::size_t total = records.size();
  // The Ctrl-Z is flushed on its own first: a power loss before the records' flush may keep the
  // new size and the later pages, never the end of the catalogue without its Ctrl-Z.
  if (put_at(std::string_view(&kCtrlZ, 1), size_, 0, total, reason) && flush(reason) &&
      put_at(records.substr(1), size_ + 1, 1, total, reason) && flush(reason)) {
    stop_point(Step::Hidden);
    if (put_at(records.substr(0, 1), size_, 0, total, reason) && flush(reason)) {
      stop_point(Step::Appended);
      // Once the note is gone, nothing cuts the records back: it goes only after their flush.
      if (remove_size_note(name_, reason)) {
        if (!name_leads_here(where)) {
          reason = where;
          return AppendOutcome::Elsewhere;
        }
        return AppendOutcome::Added;
      }
    }
  }
  cut_back();
  return AppendOutcome::Failed;
}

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
