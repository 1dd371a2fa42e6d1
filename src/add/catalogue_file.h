// The catalogue as quernix-add reads and grows it: looked at and opened as one file without
// following a link, read and appended to while the lookups are kept out (a lock on Linux, the
// sharing mode on Windows), and flushed to the disk; a reader sees it as it was or with every
// new record, never a part.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace add {

// What the run may do with the catalogue: only look (a dry run), or append.
enum class Access { Check, Append };

enum class AppendOutcome {
  Added,      // flushed to the disk, and the name still leads to the file
  Elsewhere,  // flushed, but the name leads to another file by now: `reason` says where
  Refused,    // nothing was written: the catalogue cannot be created, or changed meanwhile
  Failed,     // the write or the flush failed, and the catalogue is as it was
  Raced,      // another program created the catalogue meanwhile: nothing written, read it again
};

class CatalogueFile {
 public:
  CatalogueFile();
  CatalogueFile(const CatalogueFile&) = delete;
  CatalogueFile& operator=(const CatalogueFile&) = delete;
  ~CatalogueFile();

  // Opens `name` and reads it whole under its lock, taken without waiting: a write lock for
  // Append, else a read lock and a look for any lock that would keep a writer out, so that a
  // dry run refuses what --apply would without keeping the lookups out itself. On Windows the
  // sharing mode does it: opened for writing (a dry run: for reading, after a look whether a
  // writer would be let in), sharing only reading. A missing catalogue is no failure. False,
  // with the reason, for a catalogue that is a link, not a regular file, hard-linked, unreadable
  // or held. A size note left by a run stopped during its append is honoured first: the
  // catalogue is cut back to it (a dry run reads only the bytes before it), and notice() says so.
  bool open(const std::string& name, Access access, std::string& refusal);

  bool exists() const { return exists_; }
  // The catalogue's size as read, before any append.
  std::int64_t size() const { return size_; }
  // What was done with a size note, in words, or empty.
  const std::string& notice() const { return notice_; }
  // The catalogue's bytes, as read under the lock.
  const std::string& bytes() const { return bytes_; }
  // Why records cannot be appended (no write permission, a read-only file system), or empty.
  const std::string& unwritable() const { return unwritable_; }

  // Appends `records` and flushes them to the disk, with every catchable signal held back: the
  // size note first, then a Ctrl-Z that ends the catalogue for every reader, the records but
  // their first byte behind it, and last that byte in the Ctrl-Z's place. A failed or short
  // write is cut back, so nothing is half-added. A missing catalogue is made unnamed, written
  // and flushed, then linked under its name without replacing (Raced when that name is taken
  // by then); on Windows made under a hidden name and renamed. Right before and right after,
  // the name must lead to the file held.
  AppendOutcome append(std::string_view records, std::string& reason);

  // Closes the catalogue, which releases its lock.
  void release();

 private:
  // What the system holds of the catalogue: descriptors on Linux, a handle on Windows.
  struct Held;

  bool take_note(std::string& refusal);
  AppendOutcome grow(std::string_view records, std::string& reason);
  AppendOutcome create(std::string_view records, std::string& reason);
  // The new catalogue under a hidden name of its folder, then given its name without replacing:
  // the way on Windows, and on Linux where the file system has no unnamed files.
  AppendOutcome create_named(std::string_view records, std::string& reason);
  // Whether the name leads to the file held; else `where` says where the file is now.
  bool name_leads_here(std::string& where) const;
  // Once a new catalogue has its name, and its name reached the disk.
  AppendOutcome settle_linked(std::string& reason);
  // The last look of a new catalogue: Added while the name leads to the file written, else
  // Elsewhere with where it is.
  AppendOutcome named_at_last(std::string& reason);
  // A note beside no catalogue tells nothing of the one that will be created: it goes (for
  // --apply), and notice() says so. False with the refusal when it cannot be removed.
  bool drop_stray_note(std::string& refusal);
  // The file held cut to `size` and flushed; false with the system's error set.
  bool cut_to(std::int64_t size);
  // One write of `bytes` at `offset` into the file held; `taken_before` bytes of `total` went in
  // by earlier writes. False with the reason in words.
  bool put_at(std::string_view bytes, std::int64_t offset, std::size_t taken_before,
              std::size_t total, std::string& reason);
  // The file held flushed to the disk; false with the reason in words.
  bool flush(std::string& reason);
  // Whether the file held still has the size it was read with.
  bool size_unchanged() const;
  void cut_back();

  std::string name_;
  std::unique_ptr<Held> held_;
  bool exists_ = false;
  bool writable_fd_ = false;
  std::int64_t size_ = 0;
  platform::FileIdentity identity_;
  std::string bytes_;
  std::string unwritable_;
  std::string notice_;
};

}  // namespace add
