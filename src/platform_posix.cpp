// The platform layer on Linux and other POSIX systems.
//
// Windows sharing modes have no POSIX counterpart, so they are built from open-file-description
// locks (held while a file is open) and explicit checks: a file none of whose write bits is set
// is read-only also for root, who could open it for writing all the same.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <ucontext.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "cmdline.h"
#include "fatal.h"
#include "ioerror.h"
#include "platform.h"
#include "wildcard.h"

extern "C" char __ehdr_start;  // NOLINT(bugprone-reserved-identifier): the ELF header, load base
extern "C" char etext;         // the end of its code

namespace platform {
namespace {

IoResult from_errno(int error) {
  switch (error) {
    case ENOENT:
      return ioerror::kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return ioerror::kPathNotFound;
    case EMFILE:
    case ENFILE:
      return ioerror::kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case ETXTBSY:
    case EEXIST:
    case ENOTEMPTY:
    case EAGAIN:  // a conflicting lock: the sharing violation of this platform
      return ioerror::kAccessDenied;
    case EBADF:
      return ioerror::kInvalidHandle;
    case ENOSPC:
    case EDQUOT:
      return ioerror::kWriteFailure;
    case EROFS:
      return ioerror::kWriteProtected;
    default:
      return ioerror::kGeneralFailure;
  }
}

bool wait_for(int fd, short events) {
  pollfd p{fd, events, 0};
  while (::poll(&p, 1, -1) < 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

class FdFile final : public File {
 public:
  FdFile(int fd, bool owned) : fd_(fd), owned_(owned) {}
  FdFile(const FdFile&) = delete;
  FdFile& operator=(const FdFile&) = delete;
  ~FdFile() override {
    if (owned_ && fd_ >= 0) ::close(fd_);
  }

  IoResult read(std::span<char> into, std::size_t& got) override {
    got = 0;
    for (;;) {
      const ssize_t n = ::read(fd_, into.data(), into.size());
      if (n >= 0) {
        got = static_cast<std::size_t>(n);
        return 0;
      }
      if (errno == EINTR) continue;
      if (errno == EAGAIN && wait_for(fd_, POLLIN)) continue;
      // A pipe or socket closed by its writer ends the data like an end of file.
      if (errno == EPIPE || errno == ECONNRESET) return 0;
      return from_errno(errno);
    }
  }

  IoResult write(std::string_view bytes) override {
    if (bytes.empty()) return 0;
    for (;;) {
      const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
      if (n >= 0) return static_cast<std::size_t>(n) == bytes.size() ? 0 : ioerror::kWriteFailure;
      if (errno == EINTR) continue;
      if (errno == EAGAIN && wait_for(fd_, POLLOUT)) continue;
      return ioerror::kWriteFailure;  // every refused write of a text stream
    }
  }

  IoResult seek(std::uint32_t position) override {
    return ::lseek(fd_, static_cast<off_t>(position), SEEK_SET) < 0 ? from_errno(errno) : 0;
  }

  IoResult close() override {
    if (!owned_) return 0;  // a standard stream stays open for the process
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) < 0 && errno != EINTR ? from_errno(errno) : 0;
  }

 private:
  int fd_;
  bool owned_;
};

// Holds an open descriptor until it is handed to an FdFile.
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

// Locks the whole file for as long as this descriptor is open. Where the file system has no
// such locks the file is used unlocked.
IoResult lock_whole(int fd, short type) {
  struct flock lock = {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) return 0;
  switch (errno) {
    case EAGAIN:
    case EACCES:
      return ioerror::kAccessDenied;
    case ENOLCK:
    case EINVAL:
    case EOPNOTSUPP:
      return 0;
    default:
      return from_errno(errno);
  }
}

bool no_write_bits(const struct stat& st) { return (st.st_mode & 0222) == 0; }

bool write_all_stderr(std::string_view line) noexcept {
  while (!line.empty()) {
    const ssize_t n = ::write(STDERR_FILENO, line.data(), line.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    line.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

const void* fault_address(const void* uc_raw) noexcept {
  const auto* uc = static_cast<const ucontext_t*>(uc_raw);
#if defined(__x86_64__)
  return reinterpret_cast<const void*>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__i386__)
  return reinterpret_cast<const void*>(uc->uc_mcontext.gregs[REG_EIP]);
#else
  (void)uc;
  return nullptr;
#endif
}

std::uintptr_t stack_pointer(const void* uc_raw) noexcept {
  const auto* uc = static_cast<const ucontext_t*>(uc_raw);
#if defined(__x86_64__)
  return static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_RSP]);
#elif defined(__i386__)
  return static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_ESP]);
#else
  (void)uc;
  return 0;
#endif
}

// Only async-signal-safe calls: the report from fixed storage, the finished batch lines, _exit.
void on_fault(int signal, siginfo_t* info, void* uc) {
  std::uint16_t number = ioerror::kAccessViolation;
  if (signal == SIGFPE) {
    number = ioerror::kDivisionByZero;
  } else if (signal == SIGSEGV && info->si_code > 0) {
    // A fault just beyond the stack pointer is the stack running into its guard page.
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    const std::uintptr_t sp = stack_pointer(uc);
    constexpr std::uintptr_t kNear = std::uintptr_t{64} * 1024;
    if (sp != 0 && address + kNear >= sp && address <= sp + kNear) number = ioerror::kStackOverflow;
  }
  const std::uint32_t location =
      info->si_code > 0 ? code_location(fault_address(uc)) : code_location(nullptr);
  if (write_all_stderr(ReportLine::first(number, location).view()) &&
      write_all_stderr(ReportLine::address(location).view())) {
    write_all_stderr(ReportLine::empty().view());
  }
  run_fault_hook();
  ::_exit(number);
}

void install_fault_handlers() {
  static char alternate_stack[std::size_t{64} * 1024];
  stack_t ss = {};
  ss.ss_sp = alternate_stack;
  ss.ss_size = sizeof alternate_stack;
  ::sigaltstack(&ss, nullptr);
  struct sigaction action = {};
  action.sa_sigaction = on_fault;
  action.sa_flags = static_cast<int>(SA_SIGINFO | SA_ONSTACK | SA_RESETHAND);
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) ::sigaction(signal, &action, nullptr);
  // A write to a closed pipe must fail as a write (101), not end the process silently.
  ::signal(SIGPIPE, SIG_IGN);
}

class DirSearch final : public Search {
 public:
  DirSearch(DIR* dir, std::string pattern, std::int32_t exclude)
      : dir_(dir), pattern_(std::move(pattern)), exclude_(exclude) {}
  DirSearch(const DirSearch&) = delete;
  DirSearch& operator=(const DirSearch&) = delete;
  ~DirSearch() override { ::closedir(dir_); }

  // The next entry that matches, in the order the directory lists them.
  std::uint16_t next(SEARCHREC& rec) override {
    while (const dirent* entry = ::readdir(dir_)) {
      const std::string_view name = entry->d_name;
      if (!wildcard::matches(pattern_, name)) continue;
      const std::int32_t attributes = attributes_of(*entry);
      if ((attributes & exclude_) != 0) continue;
      // Scan mode needs only the name: the time and size would cost a stat per entry.
      rec.ATTR = attributes;
      rec.TIME = 0;
      rec.SIZE = 0;
      rec.NAME.assign(name);
      return 0;
    }
    return kSearchNoMoreFiles;  // also when reading the directory fails: the scan just ends
  }

 private:
  std::int32_t attributes_of(const dirent& entry) const {
    bool directory = entry.d_type == DT_DIR;
    if (entry.d_type == DT_UNKNOWN) {
      struct stat st;
      directory = ::fstatat(::dirfd(dir_), entry.d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                  S_ISDIR(st.st_mode);
    }
    const std::string_view name = entry.d_name;
    const bool hidden = name.starts_with('.') && name != "." && name != "..";
    return (directory ? kAttrDirectory : kAttrArchive) | (hidden ? kAttrHidden : 0);
  }

  DIR* dir_;
  std::string pattern_;
  std::int32_t exclude_;
};

class PosixSystem final : public System {
 public:
  PosixSystem(int argc, char** argv)
      : arguments_(cmdline::arguments(std::vector<std::string>(argv, argv + argc))) {}

  std::vector<std::string> arguments() override { return arguments_; }
  File& standard_input() override { return stdin_; }
  File& standard_output() override { return stdout_; }

  IoResult open(const std::string& name, Access access, Disposition disposition,
                std::unique_ptr<File>& file) override {
    file.reset();
    int fd = -1;
    const IoResult result = disposition == Disposition::CreateAlways ? create(name, fd)
                            : access == Access::Read                 ? open_for_reading(name, fd)
                                                                     : open_candidate(name, fd);
    if (result == 0) file = std::make_unique<FdFile>(fd, true);
    return result;
  }

  std::uint16_t find_first(const std::string& pattern, std::int32_t attributes,
                           SEARCHREC& rec) override {
    find_close(rec);
    if (pattern.empty()) return kSearchPathNotFound;
    const std::size_t slash = pattern.rfind('/');
    const std::string directory = slash == std::string::npos ? "." : pattern.substr(0, slash + 1);
    DIR* dir = ::opendir(directory.c_str());
    if (dir == nullptr) {
      return errno == ENOENT || errno == ENOTDIR ? kSearchPathNotFound : from_errno(errno);
    }
    rec.EXCLUDEATTR = ~attributes & (kAttrHidden | kAttrSystem | kAttrVolumeId | kAttrDirectory);
    const std::string last = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
    rec.FINDHANDLE = std::make_unique<DirSearch>(dir, last, rec.EXCLUDEATTR);
    return find_next(rec);
  }

  // The batch is read byte for byte here: a name is its bytes.
  bool batch_name(std::string_view name, std::string& out) override {
    out.assign(name);
    return true;
  }

  bool write_error_line(std::string_view line) noexcept override { return write_all_stderr(line); }

 private:
  // The delete batch: write-only, locked against every other opener, then emptied. Opened
  // without O_TRUNC so that a file another run holds is refused before it loses a byte.
  IoResult create(const std::string& name, int& fd_out) {
    bool existed = true;
    int fd = ::open(name.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0 && errno == ENOENT) {
      existed = false;
      fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    }
    if (fd < 0) return from_errno(errno);
    FdGuard guard(fd);
    struct stat st;
    if (::fstat(fd, &st) < 0) return from_errno(errno);
    if (!S_ISREG(st.st_mode) || (existed && no_write_bits(st))) return ioerror::kAccessDenied;
    if (const IoResult locked = lock_whole(fd, F_WRLCK); locked != 0) return locked;
    if (::ftruncate(fd, 0) < 0) return from_errno(errno);
    batch_device_ = st.st_dev;
    batch_inode_ = st.st_ino;
    have_batch_ = true;
    fd_out = guard.release();
    return 0;
  }

  // The catalogue: read-only, shared for reading. O_NONBLOCK keeps a FIFO from blocking the open.
  IoResult open_for_reading(const std::string& name, int& fd_out) {
    const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return from_errno(errno);
    FdGuard guard(fd);
    struct stat st;
    if (::fstat(fd, &st) < 0) return from_errno(errno);
    if (S_ISDIR(st.st_mode)) return ioerror::kAccessDenied;
    if (S_ISREG(st.st_mode)) {
      if (const IoResult locked = lock_whole(fd, F_RDLCK); locked != 0) return locked;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    fd_out = guard.release();
    return 0;
  }

  // A candidate image: asked for reading and writing, as a read-only file, a directory or a
  // file held by a writer must fail. Only regular files are opened at all, so that a scan never
  // blocks on a FIFO nor wakes a device by opening it.
  IoResult open_candidate(const std::string& name, int& fd_out) {
    struct stat before;
    if (::stat(name.c_str(), &before) < 0) return from_errno(errno);
    if (!S_ISREG(before.st_mode) || no_write_bits(before) || is_batch(before)) {
      return ioerror::kAccessDenied;
    }
    const int fd = ::open(name.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return from_errno(errno);
    FdGuard guard(fd);
    struct stat st;
    if (::fstat(fd, &st) < 0) return from_errno(errno);
    if (!S_ISREG(st.st_mode) || st.st_dev != before.st_dev || st.st_ino != before.st_ino) {
      return ioerror::kAccessDenied;  // replaced between the two looks
    }
    if (const IoResult locked = lock_whole(fd, F_RDLCK); locked != 0) return locked;
    fd_out = guard.release();
    return 0;
  }

  bool is_batch(const struct stat& st) const {
    return have_batch_ && st.st_dev == batch_device_ && st.st_ino == batch_inode_;
  }

  std::vector<std::string> arguments_;
  FdFile stdin_{STDIN_FILENO, false};
  FdFile stdout_{STDOUT_FILENO, false};
  bool have_batch_ = false;
  dev_t batch_device_ = 0;
  ino_t batch_inode_ = 0;
};

// A standard stream that the program was started without must not be taken over by the first
// file it opens: each closed one gets a descriptor on which every use fails, like a missing
// handle.
void hold_standard_descriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    const int placeholder = ::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
    if (placeholder >= 0 && placeholder != fd) {
      ::dup2(placeholder, fd);
      ::close(placeholder);
    }
  }
}

}  // namespace

std::unique_ptr<System> open_system(int argc, char** argv) {
  hold_standard_descriptors();
  install_fault_handlers();
  return std::make_unique<PosixSystem>(argc, argv);
}

std::uint32_t code_location(const void* address) noexcept {
  if (address == nullptr) return 0;
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(address) -
                                    reinterpret_cast<std::uintptr_t>(&__ehdr_start));
}

}  // namespace platform

namespace platform {

bool is_program_code(const void* address) noexcept {
  const auto a = reinterpret_cast<std::uintptr_t>(address);
  return a >= reinterpret_cast<std::uintptr_t>(&__ehdr_start) &&
         a < reinterpret_cast<std::uintptr_t>(&etext);
}

}  // namespace platform
