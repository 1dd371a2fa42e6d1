// What the POSIX layer shares beyond itself: the descriptor holder that quernix-torol uses too,
// and rules named so that unit tests can hold them to their word where a whole run cannot
// show them.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string_view>
#include <utility>

#include "platform.h"

namespace platform::posix {

// Holds an open descriptor, and closes it, until it is released to another owner.
class FdGuard {
 public:
  explicit FdGuard(int fd) : fd_(fd) {}
  FdGuard(const FdGuard&) = delete;
  FdGuard& operator=(const FdGuard&) = delete;
  ~FdGuard() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// The I/O error number of a POSIX error.
IoResult errno_number(int error) noexcept;

// A file none of whose write bits is set: read-only, also for root, who could still open it
// for writing.
bool no_write_bits(const struct stat& st) noexcept;

// Hands all of `bytes` to the descriptor, in as many writes as it takes; false when it takes no
// more. Async-signal-safe: the fault handler writes its report through it.
bool write_all(int fd, std::string_view bytes) noexcept;

// The first look at a candidate, before it is opened: a regular file with a write bit (also
// for root), and not the delete batch of this run (`batch`, once it is open). The batch needs
// its own guard: a record lock never stands against the process that holds it.
bool may_open_as_candidate(const struct stat& st,
                           const std::optional<FileIdentity>& batch) noexcept;

}  // namespace platform::posix
