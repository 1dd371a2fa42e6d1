// The catalogue's system calls on Linux. The lookups of quernix read-lock the catalogue for as
// long as they read it (an open-file-description lock of the whole file), so a write lock of
// the same kind keeps every lookup out while records are appended, and no lookup ever reads a
// record half-written.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "add/catalogue_file.h"
#include "add/catalogue_folder.h"
#include "add/catalogue_held_posix.h"
#include "add/size_note.h"
#include "platform/ioerror.h"
#include "system/posix/platform_posix.h"
#include "system/posix/posix_open.h"

namespace add {
namespace {

constexpr const char* kLinkRefusal =
    "a symbolic link; the catalogue is never written through a link";
constexpr const char* kReplacedRefusal = "replaced by another file while it was opened";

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

CatalogueFile::CatalogueFile() : held_(std::make_unique<Held>()) {}
CatalogueFile::~CatalogueFile() = default;

bool lock_catalogue(int fd, bool for_writing, std::string& refusal) {
  // Where the file system has no such locks, no lookup can lock it either.
  const auto type = static_cast<short>(for_writing ? F_WRLCK : F_RDLCK);
  if (const platform::IoResult locked = platform::posix::lock_whole(fd, type); locked != 0) {
    if (locked != platform::ioerror::kAccessDenied) {
      refusal = "cannot be locked (" + system_reason() + ")";
      return false;
    }
    refusal = lock_holder(fd);
    if (refusal.empty()) refusal = "held by another program";
    return false;
  }
  // A dry run holds only a read lock, which lookups share: whatever would keep --apply's write
  // lock out is looked for instead.
  if (!for_writing) refusal = lock_holder(fd);
  return refusal.empty();
}

bool CatalogueFile::open(const std::string& name, Access access, std::string& refusal) {
  release();
  name_ = name;
  notice_.clear();
  // The name is looked at without opening it, and that very inode is opened: a FIFO or a
  // device, also one swapped in meanwhile, is never opened at all.
  platform::posix::Look look;
  if (look.take(name, platform::posix::Links::DoNotFollow) != 0) {
    errno = look.system_error();
    if (errno != ENOENT) {
      refusal = "cannot be read (" + system_reason() + ")";
      return false;
    }
    exists_ = false;
    if (access == Access::Append && !drop_stray_note(refusal)) return false;
    // A dry run asks whether --apply could create it.
    if (access == Access::Check &&
        ::faccessat(AT_FDCWD, folder_of(name).c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
      unwritable_ = "cannot be created (" + system_reason() + ")";
    }
    return true;
  }
  if (S_ISLNK(look.status().st_mode)) {
    refusal = kLinkRefusal;
    return false;
  }
  if (platform::posix::unfit_to_act_on(look.status()) == platform::posix::Unfit::NotRegular) {
    refusal = "not a regular file";
    return false;
  }
  int fd = -1;
  if (access == Access::Append) {
    writable_fd_ = look.open_read_write(fd) == 0;
    if (!writable_fd_ && look.system_error() != 0) {
      errno = look.system_error();
      unwritable_ = "cannot be written (" + system_reason() + ")";
    }
  } else if (::faccessat(AT_FDCWD, name.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0) {
    unwritable_ = "cannot be written (" + system_reason() + ")";
  }
  if (!writable_fd_ && look.open_read_only(fd) != 0) {
    errno = look.system_error();
    refusal = errno == 0 ? kReplacedRefusal : "cannot be read (" + system_reason() + ")";
    return false;
  }
  held_->fd.reset(fd);
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    refusal = "cannot be read (" + system_reason() + ")";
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
  identity_ = {st.st_dev, st.st_ino};
  const bool appending = writable_fd_ && unwritable_.empty();
  if (!lock_catalogue(fd, appending, refusal)) return false;
  if (!read_whole(fd, st.st_size, bytes_)) {
    refusal = "cannot be read (" + system_reason() + ")";
    return false;
  }
  size_ = static_cast<std::int64_t>(bytes_.size());
  return take_note(refusal);
}

bool CatalogueFile::cut_to(std::int64_t size) {
  return ::ftruncate(held_->fd.get(), static_cast<off_t>(size)) == 0 &&
         ::fsync(held_->fd.get()) == 0;
}

void CatalogueFile::release() {
  held_->named.reset();
  held_->fd.reset();
}

}  // namespace add
