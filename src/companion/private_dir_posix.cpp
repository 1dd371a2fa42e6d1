/*
 * Makes, locks and removes directories that belong to one user and one run. `make` creates a
 * directory and passes it to `adopt`, the one place that checks it, locks it and fills the
 * object's state; `remove_if_empty` later compares that state with what the name leads to. The
 * parent is kept as a bare descriptor number, so the caller must hold it open until the removal.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "companion/private_dir.h"
#include "system/posix/platform_posix.h"

namespace companion {
namespace {

constexpr std::size_t kSuffixLength = 10;

// A directory of the user's own that nobody else may enter or change.
bool private_to_user(const struct stat& st) {
  // The mask covers the setuid, setgid and sticky bits too, so 02700 is turned down just as 0755
  // is.
  return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 07777) == 0700;
}

}  // namespace

std::string random_suffix() {
  static constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device source;  // the system's random source
  std::uniform_int_distribution<std::size_t> pick(0, kAlphabet.size() - 1);
  std::string out;
  for (std::size_t i = 0; i < kSuffixLength; ++i) out.push_back(kAlphabet[pick(source)]);
  return out;
}

bool private_dir_name(std::string_view name, std::string_view prefix) {
  // Only length and prefix count: with a prefix of 4 characters, a name must have 14.
  return name.size() == prefix.size() + kSuffixLength && name.starts_with(prefix);
}

Outcome PrivateDir::make(int parent, std::string_view prefix) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::string name = std::string(prefix) + random_suffix();
    if (::mkdirat(parent, name.c_str(), 0700) != 0) {
      // Only a name already taken is worth another draw; other errors would meet the next name
      // too.
      if (errno == EEXIST) continue;
      return Outcome::failed(std::strerror(errno));
    }
    // The umask may have taken the owner's bits away too.
    {
      const platform::posix::FdGuard made(
          ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      // `adopt` accepts exactly 0700, so a mode cut to 0500 by a umask of 0200 must be restored
      // first.
      if (made.get() >= 0) ::fchmod(made.get(), 0700);
    }
    if (adopt(parent, name)) return {};
    return Outcome::failed("a private directory could not be made");
  }
  return Outcome::failed("no free name for a private directory");
}

bool PrivateDir::adopt(int parent, const std::string& name) {
  platform::posix::FdGuard fd(
      ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat st;
  if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0) return false;
  if (!private_to_user(st)) return false;
  // A running program holds its own for the whole run.
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) return false;
  // State is set only once every check has passed, so a refused directory leaves the object as it
  // was. The lock lasts as long as this descriptor stays open.
  fd_.reset(fd.release());
  parent_ = parent;
  name_ = name;
  st_ = st;
  return true;
}

void PrivateDir::remove_if_empty() {
  if (!open()) return;
  struct stat now;
  // Without following links, a link put under the name shows its own inode and does not match.
  if (::fstatat(parent_, name_.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
      now.st_dev == st_.st_dev && now.st_ino == st_.st_ino) {
    ::unlinkat(parent_, name_.c_str(), AT_REMOVEDIR);  // fails while it holds anything
  }
  fd_.reset();
}

}  // namespace companion
