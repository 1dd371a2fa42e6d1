// The platform layer on Linux and other POSIX systems.
//
// Windows sharing modes have no POSIX counterpart, so they are built from open-file-description
// locks (held while a file is open) and explicit checks: a file none of whose write bits is set
// is read-only also for root, who could open it for writing all the same.
#include "system/posix/platform_posix.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <optional>
#include <utility>

#include "core/cmdline.h"
#include "platform/ioerror.h"
#include "platform/platform.h"
#include "system/posix/posix_layer.h"
#include "system/posix/posix_open.h"

namespace platform {
namespace {

using posix::errno_number;
using posix::lock_whole;

bool wait_for(int fd, short events) {
  pollfd p{fd, events, 0};
  while (::poll(&p, 1, -1) < 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

class FdFile final : public File {
 public:
  // `regular`: the descriptor is known to be a regular file, which can be read again.
  FdFile(int fd, Handle handle, bool regular = false)
      : fd_(fd), owner_(handle == Handle::Owned ? fd : -1), regular_(regular) {}

  IoResult read(std::span<char> into, std::size_t& got) override {
    for (;;) {
      const int error = posix::read_some(fd_, into, got);
      if (error == 0) return 0;
      if (error == EAGAIN && wait_for(fd_, POLLIN)) continue;
      // A pipe or socket closed by its writer ends the data like an end of file.
      if (error == EPIPE || error == ECONNRESET) return 0;
      return errno_number(error);
    }
  }

  // A pipe or terminal may take a part at a time (a non-blocking one only what fits): the rest
  // follows once there is room. A file that takes a part and then refuses the rest (no space,
  // the file-size limit) is a failed write.
  IoResult write(std::string_view bytes) override {
    while (!bytes.empty()) {
      const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
      if (n > 0) {
        bytes.remove_prefix(static_cast<std::size_t>(n));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EAGAIN && wait_for(fd_, POLLOUT)) continue;
      return ioerror::kWriteFailure;  // every refused write of a text stream
    }
    return 0;
  }

  IoResult seek(std::uint32_t position) override {
    return ::lseek(fd_, static_cast<off_t>(position), SEEK_SET) < 0 ? errno_number(errno) : 0;
  }

  bool rereadable() const override { return regular_; }

  bool identity(FileIdentity& id) const override {
    struct stat st;
    if (::fstat(fd_, &st) < 0) return false;
    id.device = st.st_dev;
    id.number = st.st_ino;
    return true;
  }

  // The status taken at the open, after the lock, answers the first question for the state:
  // nothing a writer that keeps the lock could change lies between.
  void opened_as(const struct stat& status) { opened_ = status; }

  bool state(FileState& state, std::int64_t& now_ns) const override {
    if (!regular_) return false;
    if (opened_) return posix::file_state(*std::exchange(opened_, std::nullopt), state, now_ns);
    return posix::file_state(fd_, state, now_ns);
  }

  IoResult truncate(std::uint64_t size) noexcept override {
    const auto end = static_cast<off_t>(size);
    if (::ftruncate(fd_, end) < 0 || ::lseek(fd_, end, SEEK_SET) < 0) return errno_number(errno);
    return 0;
  }

  IoResult close() override {
    if (owner_.get() < 0) return 0;  // a standard stream stays open for the process
    fd_ = -1;
    return ::close(owner_.release()) < 0 && errno != EINTR ? errno_number(errno) : 0;
  }

 private:
  int fd_;
  posix::FdGuard owner_;  // the descriptor, when this file closes it
  bool regular_;
  mutable std::optional<struct stat> opened_;  // the status at the open, until first asked
};

// Standard output is a terminal, and the user's locale gives it the UTF-8 character set. The
// locale is only asked: the program itself keeps working in the "C" locale.
bool output_shows_utf8_now() {
  if (::isatty(STDOUT_FILENO) != 1) return false;
  if (std::setlocale(LC_CTYPE, "") == nullptr) return false;
  const std::string_view codeset = ::nl_langinfo(CODESET);
  const bool utf8 = codeset == "UTF-8" || codeset == "utf8";
  std::setlocale(LC_CTYPE, "C");
  return utf8;
}

class PosixSystem final : public System {
 public:
  PosixSystem(int argc, char** argv, bool error_terminal)
      : arguments_(core::cmdline::arguments(std::vector<std::string>(argv, argv + argc))),
        output_utf8_(output_shows_utf8_now()),
        error_terminal_(error_terminal) {}

  std::vector<std::string> arguments() override { return arguments_.words; }
  std::vector<std::size_t> cut_arguments() override { return arguments_.cut; }
  File& standard_input() override { return stdin_; }
  File& standard_output() override { return stdout_; }

  IoResult open(const std::string& name, OpenFor role, std::unique_ptr<File>& file) override {
    file.reset();
    int fd = -1;
    // The batch and the candidates are refused unless they are regular files.
    bool regular = true;
    std::optional<struct stat> status;  // the catalogue's, taken under its lock
    const IoResult result = role == OpenFor::Batch       ? create(name, fd)
                            : role == OpenFor::Catalogue ? open_for_reading(name, fd, status)
                                                         : open_candidate(name, fd);
    if (result != 0) return result;
    if (status) regular = S_ISREG(status->st_mode);
    auto opened = std::make_unique<FdFile>(fd, Handle::Owned, regular);
    if (status) opened->opened_as(*status);
    file = std::move(opened);
    return 0;
  }

  std::uint16_t find_first(const std::string& pattern, std::int32_t attributes,
                           SEARCHREC& rec) override {
    find_close(rec);
    return searches_.find_first(pattern, attributes, rec);
  }

  // The batch is read byte for byte here: a name is its bytes.
  bool batch_name(std::string_view name, std::string& out) override {
    out.assign(name);
    return true;
  }

  bool write_error_line(std::string_view line) noexcept override {
    return posix::write_all(STDERR_FILENO, line);
  }
  Shows output_shows() const noexcept override { return output_utf8_ ? Shows::Utf8 : Shows::Bytes; }
  bool error_is_terminal() const noexcept override { return error_terminal_; }

 private:
  // The delete batch: write-only, locked against every other opener, then emptied. Opened
  // without O_TRUNC so that a file another run holds is refused before it loses a byte. It is
  // never a link: through a symbolic link, or as a second name of a file, emptying it and
  // writing command lines into it would do that to another file.
  IoResult create(const std::string& name, int& fd_out) {
    bool existed = true;
    int fd = ::open(name.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
    if (fd < 0 && errno == ENOENT) {
      existed = false;
      fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW,
                  0666);
    }
    // O_NOFOLLOW's ELOOP: the name itself is a symbolic link, dangling or not.
    if (fd < 0) return errno == ELOOP ? ioerror::kAccessDenied : errno_number(errno);
    posix::FdGuard guard(fd);
    struct stat st;
    if (::fstat(fd, &st) < 0) return errno_number(errno);
    // A batch made just now may lack a write bit (the umask): only an old one is read-only.
    const posix::Unfit unfit = posix::unfit_to_act_on(st);
    if (unfit != posix::Unfit::None && (existed || unfit != posix::Unfit::ReadOnly)) {
      return ioerror::kAccessDenied;
    }
    if (const IoResult locked = lock_whole(fd, F_WRLCK); locked != 0) return locked;
    if (::ftruncate(fd, 0) < 0) return errno_number(errno);
    batch_ = FileIdentity{st.st_dev, st.st_ino};
    fd_out = guard.release();
    return 0;
  }

  // The catalogue: read-only, shared for reading. O_NONBLOCK keeps a FIFO from blocking the open.
  // The lock comes before the one fstat, so that its status is the state under the lock; the
  // lock counts only for a regular file (a folder is refused, a pipe read as it is).
  IoResult open_for_reading(const std::string& name, int& fd_out,
                            std::optional<struct stat>& status) {
    const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return errno_number(errno);
    posix::FdGuard guard(fd);
    const IoResult locked = lock_whole(fd, F_RDLCK);
    struct stat st;
    if (::fstat(fd, &st) < 0) return errno_number(errno);
    if (S_ISDIR(st.st_mode)) return ioerror::kAccessDenied;
    if (S_ISREG(st.st_mode)) {
      if (locked != 0) return locked;
    } else {
      // A pipe's reads block from here on. The flags F_SETFL sets are known: only O_NONBLOCK
      // was asked of them. A regular file's reads never wait on it, so it keeps its flags.
      ::fcntl(fd, F_SETFL, 0);
    }
    status = st;
    fd_out = guard.release();
    return 0;
  }

  // A candidate image: asked for reading and writing, as a read-only file, a directory or a
  // file held by a writer must fail. Only regular files are opened at all, so that a scan never
  // blocks on a FIFO nor wakes a device by opening it; a symbolic link is followed.
  IoResult open_candidate(const std::string& name, int& fd_out) {
    posix::Look look;
    if (const IoResult looked = look.take(name, posix::Links::Follow); looked != 0) return looked;
    if (!posix::may_open_as_candidate(look.status(), batch_)) return ioerror::kAccessDenied;
    int fd = -1;
    if (const IoResult opened = look.open_read_write(fd); opened != 0) return opened;
    posix::FdGuard guard(fd);
    if (const IoResult locked = lock_whole(fd, F_RDLCK); locked != 0) return locked;
    fd_out = guard.release();
    return 0;
  }

  core::cmdline::Arguments arguments_;
  posix::DirectorySearches searches_;
  bool output_utf8_;
  bool error_terminal_;  // standard error is a terminal, read by a person
  FdFile stdin_{STDIN_FILENO, Handle::Borrowed};
  FdFile stdout_{STDOUT_FILENO, Handle::Borrowed};
  std::optional<FileIdentity> batch_;  // the delete batch, once it is open
};

}  // namespace

std::unique_ptr<System> open_system(int argc, char** argv) {
  posix::hold_standard_descriptors();
  const bool error_terminal = ::isatty(STDERR_FILENO) == 1;
  posix::install_fault_handlers(error_terminal);
  return std::make_unique<PosixSystem>(argc, argv, error_terminal);
}

namespace posix {

std::unique_ptr<System> make_system(int argc, char** argv) {
  return std::make_unique<PosixSystem>(argc, argv, ::isatty(STDERR_FILENO) == 1);
}

}  // namespace posix

}  // namespace platform
