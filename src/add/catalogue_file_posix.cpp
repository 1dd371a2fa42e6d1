// The catalogue's system calls on Linux. The lookups of quernix read-lock the catalogue for as
// long as they read it (an open-file-description lock of the whole file), so a write lock of
// the same kind keeps every lookup out while records are appended, and no lookup ever reads a
// record half-written.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "add/catalogue_file.h"
#include "platform/ioerror.h"
#include "system/posix/platform_posix.h"

namespace add {
namespace {

constexpr const char* kLinkRefusal =
    "a symbolic link; the catalogue is never written through a link";
constexpr const char* kReplacedRefusal = "replaced by another file while it was opened";

std::string system_reason() { return std::strerror(errno); }

// The folder that holds `name`, where a new catalogue is created.
std::string folder_of(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : name.substr(0, slash);
}

// Who holds a lock that keeps a writer of `fd` out, in words; empty when none does.
std::string lock_holder(int fd) {
  struct flock probe = {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  if (::fcntl(fd, F_OFD_GETLK, &probe) != 0 || probe.l_type == F_UNLCK) return {};
  return probe.l_type == F_RDLCK ? "being read by a lookup at this moment"
                                 : "held by another program that writes it";
}

// Reads straight into `bytes`, room made for `size` bytes and one more, so that a file that
// keeps its size is read without a copy or a second buffer.
bool read_whole(int fd, off_t size, std::string& bytes) {
  bytes.clear();
  bytes.reserve(static_cast<std::size_t>(size) + 1);
  std::size_t filled = 0;
  for (;;) {
    if (filled == bytes.size()) bytes.resize(std::max(bytes.capacity(), filled + 65536));
    const ssize_t n = ::read(fd, bytes.data() + filled, bytes.size() - filled);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
  }
  bytes.resize(filled);
  return true;
}

}  // namespace

bool CatalogueFile::lock(bool for_writing, std::string& refusal) {
  // Where the file system has no such locks, no lookup can lock it either.
  const auto type = static_cast<short>(for_writing ? F_WRLCK : F_RDLCK);
  if (const platform::IoResult locked = platform::posix::lock_whole(fd_.get(), type); locked != 0) {
    if (locked != platform::ioerror::kAccessDenied) {
      refusal = "cannot be locked (" + system_reason() + ")";
      return false;
    }
    refusal = lock_holder(fd_.get());
    if (refusal.empty()) refusal = "held by another program";
    return false;
  }
  // A dry run holds only a read lock, which lookups share: whatever would keep --apply's write
  // lock out is looked for instead.
  if (!for_writing) refusal = lock_holder(fd_.get());
  return refusal.empty();
}

bool CatalogueFile::open(const std::string& name, Access access, std::string& refusal) {
  release();
  name_ = name;
  // The name is looked at before it is opened: a FIFO or a device is never opened at all.
  struct stat before;
  if (::fstatat(AT_FDCWD, name.c_str(), &before, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno != ENOENT) {
      refusal = "cannot be read (" + system_reason() + ")";
      return false;
    }
    exists_ = false;
    // A dry run asks whether --apply could create it.
    if (access == Access::Check &&
        ::faccessat(AT_FDCWD, folder_of(name).c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
      unwritable_ = "cannot be created (" + system_reason() + ")";
    }
    return true;
  }
  if (S_ISLNK(before.st_mode)) {
    refusal = kLinkRefusal;
    return false;
  }
  if (platform::posix::unfit_to_act_on(before) == platform::posix::Unfit::NotRegular) {
    refusal = "not a regular file";
    return false;
  }
  constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  if (access == Access::Append) {
    fd_.reset(::open(name.c_str(), O_RDWR | O_APPEND | kFlags));
    writable_fd_ = fd_.get() >= 0;
    if (fd_.get() < 0) unwritable_ = "cannot be written (" + system_reason() + ")";
  } else if (::faccessat(AT_FDCWD, name.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0) {
    unwritable_ = "cannot be written (" + system_reason() + ")";
  }
  if (fd_.get() < 0) fd_.reset(::open(name.c_str(), O_RDONLY | kFlags));
  if (fd_.get() < 0) {
    refusal = errno == ELOOP ? kLinkRefusal : "cannot be read (" + system_reason() + ")";
    return false;
  }
  struct stat st;
  if (::fstat(fd_.get(), &st) != 0) {
    refusal = "cannot be read (" + system_reason() + ")";
    return false;
  }
  if (st.st_dev != before.st_dev || st.st_ino != before.st_ino) {
    refusal = kReplacedRefusal;
    return false;
  }
  switch (platform::posix::unfit_to_act_on(st)) {
    case platform::posix::Unfit::NotRegular:
      refusal = kReplacedRefusal;
      return false;
    case platform::posix::Unfit::HardLinks:
      // A second name of the file would grow as well, unseen by whoever reads it under that
      // name; no name at all: it was removed while it was opened.
      refusal = st.st_nlink == 0 ? kReplacedRefusal
                                 : "has " + std::to_string(st.st_nlink) +
                                       " hard links; only a file with one is grown";
      return false;
    case platform::posix::Unfit::ReadOnly:
      // Root may write any file: one without a write bit was made read-only on purpose.
      unwritable_ = "read-only (no write permission)";
      break;
    case platform::posix::Unfit::None:
      break;
  }
  exists_ = true;
  device_ = st.st_dev;
  inode_ = st.st_ino;
  if (!lock(writable_fd_ && unwritable_.empty(), refusal)) return false;
  if (!read_whole(fd_.get(), st.st_size, bytes_)) {
    refusal = "cannot be read (" + system_reason() + ")";
    return false;
  }
  size_ = static_cast<off_t>(bytes_.size());
  return true;
}

bool CatalogueFile::create(std::string& reason) {
  fd_.reset(::open(name_.c_str(),
                   O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                   0666));
  if (fd_.get() < 0) {
    reason = errno == EEXIST ? "created by another program meanwhile"
                             : "cannot be created (" + system_reason() + ")";
    return false;
  }
  created_ = true;
  struct stat st;
  if (::fstat(fd_.get(), &st) == 0) {
    device_ = st.st_dev;
    inode_ = st.st_ino;
  }
  std::string refusal;
  if (!lock(true, refusal)) {
    reason = refusal;
    cut_back();
    return false;
  }
  return true;
}

// Back to the size read under the lock; a catalogue this run created goes again, if its name
// still leads to it.
void CatalogueFile::cut_back() {
  if (::ftruncate(fd_.get(), size_) == 0) ::fsync(fd_.get());
  if (!created_) return;
  struct stat st;
  if (::fstatat(AT_FDCWD, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == device_ &&
      st.st_ino == inode_) {
    ::unlink(name_.c_str());
  }
}

AppendOutcome CatalogueFile::append(std::string_view records, std::string& reason) {
  if (!exists_) {
    if (!create(reason)) return AppendOutcome::Refused;
  } else if (!unwritable_.empty()) {
    reason = unwritable_;
    return AppendOutcome::Refused;
  } else {
    struct stat st;
    if (::fstat(fd_.get(), &st) != 0 || st.st_size != size_) {
      reason = "changed by another program while it was read";
      return AppendOutcome::Refused;
    }
  }
  // One write: a lookup sees all the records or, once they are cut back, none of them.
  ssize_t n = -1;
  do {
    n = ::write(fd_.get(), records.data(), records.size());
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    reason = "the write failed (" + system_reason() + ")";
  } else if (static_cast<std::size_t>(n) != records.size()) {
    reason = "the system took only " + std::to_string(n) + " of " + std::to_string(records.size()) +
             " bytes (a full disk or a file-size limit)";
  } else if (::fsync(fd_.get()) != 0) {
    reason = "cannot be flushed to the disk (" + system_reason() + ")";
  } else {
    if (!created_) return AppendOutcome::Added;
    // A new file's name must reach the disk too.
    const platform::posix::FdGuard folder(
        ::open(folder_of(name_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() >= 0 && ::fsync(folder.get()) == 0) return AppendOutcome::Added;
    reason = "its folder cannot be flushed to the disk (" + system_reason() + ")";
  }
  cut_back();
  return AppendOutcome::Failed;
}

void CatalogueFile::release() { fd_.reset(); }

}  // namespace add
