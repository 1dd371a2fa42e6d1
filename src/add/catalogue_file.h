// The catalogue as quernix-add reads and grows it: looked at and opened as one inode without
// following a link, read and appended to under the lock that the lookups' read lock respects,
// and flushed to the disk; a reader sees it as it was or with every new record, never a part.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "system/posix/platform_posix.h"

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
  CatalogueFile() = default;
  CatalogueFile(const CatalogueFile&) = delete;
  CatalogueFile& operator=(const CatalogueFile&) = delete;
  ~CatalogueFile() = default;

  // Opens `name` and reads it whole under its lock, taken without waiting: a write lock for
  // Append, else a read lock and a look for any lock that would keep a writer out, so that a
  // dry run refuses what --apply would without keeping the lookups out itself. A missing
  // catalogue is no failure. False, with the reason, for a catalogue that is a symbolic link,
  // not a regular file, hard-linked, unreadable or locked. A size note left by a run stopped
  // during its append is honoured first: the catalogue is cut back to it (a dry run reads only
  // the bytes before it), and notice() says so.
  bool open(const std::string& name, Access access, std::string& refusal);

  bool exists() const { return exists_; }
  // The catalogue's size as read, before any append.
  off_t size() const { return size_; }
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
  // by then). Right before and right after, the name must lead to the file held.
  AppendOutcome append(std::string_view records, std::string& reason);

  // Closes the catalogue, which releases its lock.
  void release();

 private:
  bool lock(bool for_writing, std::string& refusal);
  bool take_note(std::string& refusal);
  AppendOutcome grow(std::string_view records, std::string& reason);
  AppendOutcome create(std::string_view records, std::string& reason);
  AppendOutcome create_named(std::string_view records, std::string& reason);
  bool link_unnamed(std::string& reason, bool& taken);
  // Whether the name leads to the file held; else `where` says where the file is now.
  bool name_leads_here(std::string& where) const;
  void look_at_linked();
  AppendOutcome settle_linked(std::string& reason);
  void cut_back();

  std::string name_;
  platform::posix::FdGuard fd_{-1};
  // A look at a new catalogue by its name, taken once it is linked: an unnamed file's own
  // descriptor never learns the name it gets, this one follows the file through a rename.
  platform::posix::FdGuard named_{-1};
  bool exists_ = false;
  bool writable_fd_ = false;
  off_t size_ = 0;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  std::string bytes_;
  std::string unwritable_;
  std::string notice_;
};

}  // namespace add
