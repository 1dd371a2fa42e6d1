/*
 * Carries images into the library through open Windows handles, so that the file checked, the file
 * copied and the file deleted are the same one. Within a run, `stage()` opens and copies an image,
 * `commit()` writes the journal, and then either `finish()` names the copies and deletes the
 * originals or `abandon()` deletes the copies. `held_`, `shown_` and the journal's entries grow
 * together and are read by one index. `complete()` also works without handles, reopening files by
 * the names in a journal entry, and `take_back()` does so throughout.
 */
#include "add/library_staging_win32.h"

#include "add/into_step.h"
#include "system/win32/win32_layer.h"

namespace add {
namespace {

using companion::Outcome;
using platform::win32::HeldFile;
using platform::win32::system_path;
using platform::win32::system_words;

// An existing target can be reported under either code.
bool name_taken(DWORD error) { return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS; }

// The image as it was checked: the same file, size and last write.
bool as_checked(const HeldFile& held, const platform::FileState& checked) {
  platform::FileState now;
  std::int64_t now_ns = 0;
  // Identity alone would miss a file rewritten in place, so size and last write must match as
  // well.
  return !held.info().directory() && !held.info().reparse_point() && held.state(now, now_ns) &&
         now.identity == checked.identity && now.size == checked.size &&
         now.modified_ns == checked.modified_ns;
}

// Deletes the original by its handle; one opened by its name must still be the image checked.
std::string remove_original(const JournalEntry& entry, HeldFile* original) {
  std::unique_ptr<HeldFile> opened;
  if (original == nullptr) {
    const DWORD error = HeldFile::open(system_path(entry.original), opened);
    // An original that is already gone counts as removed, so repeating this step after an
    // interruption succeeds.
    if (missing(error)) return {};
    if (error != 0) return "the original cannot be removed (" + system_words(error) + ")";
    // The journal entry records identity but neither size nor last write, so identity is all that
    // can be compared here.
    if (opened->info().directory() || !(opened->info().identity == entry.identity)) {
      return "the original is not removed: its name leads to another file by now";
    }
    original = opened.get();
  }
  if (const DWORD error = original->delete_on_close(); error != 0) {
    return "the original cannot be removed (" + system_words(error) + ")";
  }
  // The deletion marked above takes effect when the handle closes, so the step is counted after
  // this.
  original->close();
  into_step();
  return {};
}

}  // namespace

Settling complete(const Library& library, const HeldFolder& dir, const JournalEntry& entry,
                  HeldFile* copy, HeldFile* original) {
  Settling out;
  std::unique_ptr<HeldFile> opened;
  // Without a handle the copy is looked up by its staged name. If it is missing, `copy` stays
  // null: it was renamed before, and just the original is left to remove.
  if (copy == nullptr) {
    const DWORD error = HeldFile::open(system_path(dir.path_of(entry.staged)), opened);
    if (error != 0 && !missing(error)) {
      out.problem = "cannot be named in the library (" + system_words(error) + "); its copy is " +
                    dir.path_of(entry.staged) + ", the original stays";
      return out;
    }
    copy = opened.get();
  }
  if (copy != nullptr) {
    // A failed rename returns before the original is touched, and leaves the copy's handle open,
    // which `finish()` reads as a copy still waiting.
    if (const DWORD error = copy->rename_to(system_path(library.path_of(entry.final_name)));
        error != 0) {
      out.problem =
          (name_taken(error) ? std::string("the name was taken in the library meanwhile")
                             : "cannot be named in the library (" + system_words(error) + ")") +
          "; its copy is " + dir.path_of(entry.staged) + ", the original stays";
      return out;
    }
    // The rename is in the file system's journal before the original goes.
    copy->close();
    into_step();
  }
  out.problem = remove_original(entry, original);
  out.done = out.problem.empty();
  return out;
}

Settling take_back(const Library& library, const HeldFolder& dir, const JournalEntry& entry) {
  Settling out;
  std::unique_ptr<HeldFile> copy;
  if (const DWORD error = HeldFile::open(system_path(dir.path_of(entry.staged)), copy);
      error != 0) {
    // No copy means nothing to take back, so a missing file is success; another error leaves the
    // entry unsettled.
    out.done = missing(error);
    if (!out.done) out.problem = "its copy cannot be removed (" + system_words(error) + ")";
    return out;
  }
  platform::FileIdentity there;
  // The copy is deleted only on a proven match. If the original's identity cannot be read or
  // differs, the copy is kept instead.
  if (identity_of(entry.original, there) == 0 && there == entry.identity) {
    const DWORD error = copy->delete_on_close();
    out.done = error == 0;
    if (!out.done) out.problem = "its copy cannot be removed (" + system_words(error) + ")";
    return out;
  }
  // The original is gone: the copy is the image now, and is kept under its name.
  const DWORD error = copy->rename_to(system_path(library.path_of(entry.final_name)));
  // `problem` is filled even when the rename succeeds and `done` is true, so a caller must not
  // read a non-empty `problem` as failure here.
  out.problem =
      error == 0 ? "its record was never appended, and the original is gone: the copy is kept as " +
                       library.path_of(entry.final_name)
                 : "its record was never appended, and the original is gone: the copy is " +
                       dir.path_of(entry.staged);
  out.done = error == 0;
  return out;
}

// Handles close before the folder is tried: a file marked for deletion remains in it until its
// handle closes, and a folder with entries cannot be removed.
Staging::~Staging() {
  held_.clear();
  journal_file_.reset();
  dir_.remove_if_empty();
}

Outcome Staging::stage(const CheckedImage& image, const std::string& final_name,
                       const std::string& raw_crc) {
  if (!image.state)
    return Outcome::failed("not placed into the library (the system cannot tell which file it is)");
  // The private folder is made at the first image that gets this far, so a run that places nothing
  // creates none.
  if (!dir_.open()) {
    if (const Outcome made = dir_.make(library_, kStagingPrefix); !made) {
      return Outcome::failed("not placed into the library (" + made.reason() + ")");
    }
    into_step();
  }
  // Held from here to its removal: nobody else writes, renames or deletes it meanwhile.
  Held held;
  // The file is opened before it is compared, so the check and the copy below use one handle and
  // the name cannot come to mean another file in between.
  if (const DWORD error = HeldFile::open(system_path(image.path), held.original); error != 0) {
    return Outcome::failed(missing(error)
                               ? std::string("gone since it was checked")
                               : "not placed into the library (" + system_words(error) + ")");
  }
  if (!as_checked(*held.original, *image.state)) {
    return Outcome::failed("changed since it was checked");
  }
  // Copies are named by count: with two entries recorded, the next is "3". The number advances
  // only when an entry is added below.
  const std::string staged = std::to_string(journal_.entries.size() + 1);
  if (const DWORD error = HeldFile::copy_whole(*held.original, system_path(dir_.path_of(staged)),
                                               held.copy, platform::win32::CopyShown::Plain);
      error != 0) {
    return Outcome::failed("not placed into the library (" + system_words(error) + ")");
  }
  into_step();
  journal_.entries.push_back(
      {staged, final_name, from_root(image.path), image.state->identity, raw_crc});
  held_.push_back(std::move(held));
  shown_.push_back(image.path);
  return {};
}

Outcome Staging::commit(const std::string& catalogue) {
  journal_.catalogue = from_root(catalogue);
  const std::string text = journal_text(journal_);
  const std::wstring path = system_path(dir_.path_of(kJournalName));
  // CREATE_NEW refuses a journal that already exists. DELETE access is asked for now because
  // `abandon()` and `finish()` remove the journal through this same handle.
  const HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr,
                                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return Outcome::failed("the library's journal cannot be written (" +
                           system_words(GetLastError()) + ")");
  }
  // The handle belongs to `journal_file_` from here on; resetting that closes it.
  journal_file_ = std::make_unique<JournalFile>(handle);
  DWORD put = 0;
  // The copies and the journal reach the disk before any record.
  if (!WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &put, nullptr) ||
      put != text.size() || !FlushFileBuffers(handle)) {
    // A short write may come with no error code, and is then reported as a full disk. The code is
    // read before the deletion below can overwrite it.
    const DWORD error =
        put != text.size() && GetLastError() == 0 ? ERROR_DISK_FULL : GetLastError();
    (void)platform::win32::delete_by_handle(handle);
    journal_file_.reset();
    return Outcome::failed("the library's journal cannot be written (" + system_words(error) + ")");
  }
  into_step();
  return {};
}

void Staging::abandon() {
  for (Held& held : held_) {
    if (held.copy) (void)held.copy->delete_on_close();
  }
  // Closing the handles carries out the deletions marked above and releases the originals, which
  // stay where they were.
  held_.clear();
  if (journal_file_) (void)platform::win32::delete_by_handle(journal_file_->handle);
  journal_file_.reset();
  journal_.entries.clear();
}

std::vector<std::pair<std::string, std::string>> Staging::finish() {
  std::vector<std::pair<std::string, std::string>> problems;
  bool left = false;
  for (std::size_t i = 0; i < journal_.entries.size(); ++i) {
    // `complete()` closes a copy's handle once it is renamed. A handle still open afterwards
    // therefore means an unnamed copy, and one such copy keeps the whole journal.
    const Settling settled =
        complete(library_, dir_, journal_.entries[i], held_[i].copy.get(), held_[i].original.get());
    if (!settled.problem.empty()) problems.emplace_back(shown_[i], settled.problem);
    // A copy that could not be named stays in the folder.
    left = left || held_[i].copy->handle() != INVALID_HANDLE_VALUE;
  }
  held_.clear();
  // What could not be completed stays in the journal, for the next run to try again.
  if (!left && journal_file_) {
    (void)platform::win32::delete_by_handle(journal_file_->handle);
    // The journal disappears as its handle closes, which lets the destructor find the folder
    // empty.
    journal_file_.reset();
    into_step();
  }
  journal_.entries.clear();
  return problems;
}

}  // namespace add
