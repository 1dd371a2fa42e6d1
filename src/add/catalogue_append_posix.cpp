// The writes of the append on Linux (catalogue_append.cpp has their order), and the look whether
// the catalogue's name still leads to the file held.
#include <fcntl.h>
#include <linux/limits.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>

#include "add/catalogue_file.h"
#include "add/catalogue_folder.h"
#include "add/catalogue_held_posix.h"

namespace add {

bool CatalogueFile::put_at(std::string_view bytes, std::int64_t offset, std::size_t taken_before,
                           std::size_t total, std::string& reason) {
  ssize_t n = -1;
  do {
    n = ::pwrite(held_->fd.get(), bytes.data(), bytes.size(), static_cast<off_t>(offset));
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    reason = "the write failed (" + system_reason() + ")";
    return false;
  }
  if (static_cast<std::size_t>(n) != bytes.size()) {
    reason = "the system took only " + std::to_string(taken_before + static_cast<std::size_t>(n)) +
             " of " + std::to_string(total) + " bytes (a full disk or a file-size limit)";
    return false;
  }
  return true;
}

bool CatalogueFile::flush(std::string& reason) {
  if (::fsync(held_->fd.get()) == 0) return true;
  reason = "cannot be flushed to the disk (" + system_reason() + ")";
  return false;
}

bool CatalogueFile::size_unchanged() const {
  struct stat st;
  return ::fstat(held_->fd.get(), &st) == 0 && st.st_size == size_;
}

bool CatalogueFile::name_leads_here(std::string& where) const {
  struct stat st;
  if (::fstatat(AT_FDCWD, name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
      st.st_dev == identity_.device && st.st_ino == identity_.number) {
    return true;
  }
  char path[PATH_MAX];
  const int named = held_->named.get() >= 0 ? held_->named.get() : held_->fd.get();
  const std::string own = "/proc/self/fd/" + std::to_string(named);
  const ssize_t n = ::readlink(own.c_str(), path, sizeof path);
  std::string now = n > 0 ? std::string(path, static_cast<std::size_t>(n)) : std::string();
  struct stat held = {};
  constexpr std::string_view kDeleted = " (deleted)";
  if (::fstat(held_->fd.get(), &held) == 0 && held.st_nlink == 0) {
    now = "a file no name leads to any more";
  } else if (now.empty() || now.ends_with(kDeleted)) {
    now = "a file renamed meanwhile";
  }
  const auto device = static_cast<dev_t>(identity_.device);
  where = now + " (device " + std::to_string(major(device)) + ":" + std::to_string(minor(device)) +
          ", inode " + std::to_string(identity_.number) + ")";
  return false;
}

void CatalogueFile::Held::look_at_linked(const std::string& name,
                                         const platform::FileIdentity& identity) {
  named.reset(::open(name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  struct stat st;
  if (named.get() >= 0 && (::fstat(named.get(), &st) != 0 || st.st_dev != identity.device ||
                           st.st_ino != identity.number)) {
    named.reset();
  }
}

}  // namespace add
