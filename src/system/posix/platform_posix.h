// What the POSIX layer shares beyond itself, with quernix-torol: the descriptor holders, the file
// lock, the write loop, and the rules for files, named so that unit tests can hold them to
// their word where a whole run cannot show them.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "platform/platform.h"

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
  // Closes the descriptor held, and holds `fd` instead.
  void reset(int fd = -1) noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

// Holds an open directory stream, and closes it with its descriptor.
class DirStream {
 public:
  // Reads the directory that `fd` holds open, and takes the descriptor over; where it cannot,
  // get() is null, errno says why, and `fd` keeps the descriptor.
  explicit DirStream(FdGuard& fd) : dir_(::fdopendir(fd.get())) {
    if (dir_ != nullptr) fd.release();
  }
  // Holds a stream opendir gave (or null).
  explicit DirStream(DIR* dir) : dir_(dir) {}
  DirStream(const DirStream&) = delete;
  DirStream& operator=(const DirStream&) = delete;
  ~DirStream() {
    if (dir_ != nullptr) ::closedir(dir_);
  }
  DIR* get() const { return dir_; }

 private:
  DIR* dir_;
};

// The I/O error number of a POSIX error.
IoResult errno_number(int error) noexcept;

// A file none of whose write bits is set: read-only, also for root, who could still open it
// for writing.
bool no_write_bits(const struct stat& st) noexcept;

// Why a file may not be acted on as a whole (emptied, written, deleted, moved): the first rule
// it breaks, or none.
enum class Unfit {
  None,
  NotRegular,  // a directory, a FIFO, a device, a socket: no file on disk of its own
  HardLinks,   // not its one name: acting through it would act on another name's file too
  ReadOnly,    // no write bit, which holds for root as well
};
Unfit unfit_to_act_on(const struct stat& st) noexcept;

// Locks the whole file (F_RDLCK or F_WRLCK) for as long as this descriptor is open: an
// open-file-description lock, so that it also stands against other descriptors of this process.
// A conflicting lock is the access denied error; where the file system has no such locks the
// file is used unlocked.
IoResult lock_whole(int fd, short type) noexcept;

// One read of what the descriptor has, up to `into`'s size, into `into` (an interrupted read is
// tried again): 0 with the bytes read in `got` (none at the end), or the errno of the failure,
// which each kind of file words in its own way.
int read_some(int fd, std::span<char> into, std::size_t& got) noexcept;

// Hands all of `bytes` to the descriptor, in as many writes as it takes; false when it takes no
// more. Async-signal-safe: the fault handler writes its report through it.
bool write_all(int fd, std::string_view bytes) noexcept;

// The first look at a candidate, before it is opened: a regular file with a write bit (also
// for root), and not the delete batch of this run (`batch`, once it is open). The batch needs
// its own guard: a record lock never stands against the process that holds it.
bool may_open_as_candidate(const struct stat& st,
                           const std::optional<FileIdentity>& batch) noexcept;

// fstat of a regular file, and the wall clock that stamps its times; false for anything else.
bool file_state(int fd, FileState& state, std::int64_t& now_ns);
// The same from what an fstat of it said just now.
bool file_state(const struct stat& st, FileState& state, std::int64_t& now_ns);

// Gives every standard stream that the program was started without a placeholder on which each
// use fails, so that the first file the program opens never becomes one. The companion
// programs' frame holds them so too.
void hold_standard_descriptors();

// The POSIX System without the scan's fault handlers, for quernix-torol, whose frame has held
// the standard streams and reports its faults in its own words.
std::unique_ptr<System> make_system(int argc, char** argv);

}  // namespace platform::posix
