// The catalogue as quernix-add reads and grows it: opened without following a link, read and
// appended to under the lock that the lookups' read lock respects, and flushed to the disk.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "system/posix/platform_posix.h"

namespace add {

// What the run may do with the catalogue: only look (a dry run), or append.
enum class Access { Check, Append };

enum class AppendOutcome {
  Added,    // in one write, flushed to the disk
  Refused,  // nothing was written: the catalogue cannot be created, or changed meanwhile
  Failed,   // the write or the flush failed, and the catalogue is as it was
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
  // not a regular file, hard-linked, unreadable or locked.
  bool open(const std::string& name, Access access, std::string& refusal);

  bool exists() const { return exists_; }
  // The catalogue's bytes, as read under the lock.
  const std::string& bytes() const { return bytes_; }
  // Why records cannot be appended (no write permission, a read-only file system), or empty.
  const std::string& unwritable() const { return unwritable_; }

  // Appends `records` in one write, and flushes them to the disk; a missing catalogue is created
  // first, never through a link. A failed or short write is cut back (a catalogue created here
  // is removed), so nothing is half-added.
  AppendOutcome append(std::string_view records, std::string& reason);

  // Closes the catalogue, which releases its lock.
  void release();

 private:
  bool lock(bool for_writing, std::string& refusal);
  bool create(std::string& reason);
  void cut_back();

  std::string name_;
  platform::posix::FdGuard fd_{-1};
  bool exists_ = false;
  bool created_ = false;
  bool writable_fd_ = false;
  off_t size_ = 0;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  std::string bytes_;
  std::string unwritable_;
};

}  // namespace add
