// The platform layer on Linux and other POSIX systems.
//
// Windows sharing modes have no POSIX counterpart, so they are built from open-file-description
// locks (held while a file is open) and explicit checks: a file none of whose write bits is set
// is read-only also for root, who could open it for writing all the same.
#include "platform_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <ucontext.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <optional>
#include <unordered_map>
#include <utility>

#include "cmdline.h"
#include "fatal.h"
#include "ioerror.h"
#include "platform.h"
#include "posix_open.h"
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
  // `regular`: the descriptor is known to be a regular file, which can be read again.
  FdFile(int fd, Handle handle, bool regular = false)
      : fd_(fd), owned_(handle == Handle::Owned), regular_(regular) {}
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
    return ::lseek(fd_, static_cast<off_t>(position), SEEK_SET) < 0 ? from_errno(errno) : 0;
  }

  bool rereadable() const override { return regular_; }

  bool identity(FileIdentity& id) const override {
    struct stat st;
    if (::fstat(fd_, &st) < 0) return false;
    id.device = st.st_dev;
    id.number = st.st_ino;
    return true;
  }

  IoResult truncate(std::uint64_t size) noexcept override {
    const auto end = static_cast<off_t>(size);
    if (::ftruncate(fd_, end) < 0 || ::lseek(fd_, end, SEEK_SET) < 0) return from_errno(errno);
    return 0;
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
  bool regular_;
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

bool write_all_stderr(std::string_view line) noexcept {
  return posix::write_all(STDERR_FILENO, line);
}

bool write_stderr_line(void* context, std::string_view line) noexcept {
  (void)context;
  return write_all_stderr(line);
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

// Whether standard error is a terminal, asked once at the start: the fault handler cannot ask.
volatile bool error_terminal = false;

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
  write_report(fault_stop(number, info->si_code > 0 ? fault_address(uc) : nullptr),
               error_terminal ? ErrorReader::Person : ErrorReader::Program, write_stderr_line,
               nullptr);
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
  // A write to a closed pipe, or beyond the file-size limit, must fail as a write (101), not
  // end the process silently.
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
}

// The attribute bits of a directory entry of `dir`.
std::int32_t attributes_of(DIR* dir, const dirent& entry) {
  bool directory = entry.d_type == DT_DIR;
  if (entry.d_type == DT_UNKNOWN) {
    struct stat st;
    directory =
        ::fstatat(::dirfd(dir), entry.d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
  }
  const std::string_view name = entry.d_name;
  const bool hidden = name.starts_with('.') && name != "." && name != "..";
  return (directory ? kAttrDirectory : kAttrArchive) | (hidden ? kAttrHidden : 0);
}

// Fills `rec` with an entry: scan mode needs only the name, the time and size would cost a stat.
void deliver(SEARCHREC& rec, std::string_view name, std::int32_t attributes) {
  rec.ATTR = attributes;
  rec.TIME = 0;
  rec.SIZE = 0;
  rec.NAME.assign(name);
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
    for (;;) {
      errno = 0;  // readdir tells the end of the list from a failure only by errno
      const dirent* entry = ::readdir(dir_);
      if (entry == nullptr) return errno == 0 ? ioerror::kSearchNoMoreFiles : from_errno(errno);
      const std::string_view name = entry->d_name;
      if (!wildcard::matches(pattern_, name)) continue;
      const std::int32_t attributes = attributes_of(dir_, *entry);
      if ((attributes & exclude_) != 0) continue;
      deliver(rec, name, attributes);
      return 0;
    }
  }

 private:
  DIR* dir_;
  std::string pattern_;
  std::int32_t exclude_;
};

// A directory read once and kept, for a run that searches it again and again (a shell-expanded
// `*.cas` hands over one pattern per file): listing it anew for each pattern would make the
// run quadratic in the number of files. Later searches see the directory as it was then.
struct Listing {
  struct Entry {
    std::string name;
    std::int32_t attributes = 0;
  };
  std::vector<Entry> entries;  // in the order the directory lists them
  std::unordered_map<std::string, std::vector<std::size_t>> by_folded_name;
  // How the reading ended: the end of the list, or the failure that cut it short, which every
  // search of it meets after the entries read before.
  std::uint16_t end = ioerror::kSearchNoMoreFiles;

  explicit Listing(DIR* dir) {
    for (;;) {
      errno = 0;
      const dirent* entry = ::readdir(dir);
      if (entry == nullptr) {
        if (errno != 0) end = from_errno(errno);
        return;
      }
      entries.push_back({entry->d_name, attributes_of(dir, *entry)});
      by_folded_name[wildcard::folded(entries.back().name)].push_back(entries.size() - 1);
    }
  }
};

class ListingSearch final : public Search {
 public:
  ListingSearch(std::shared_ptr<const Listing> listing, std::string pattern, std::int32_t exclude)
      : listing_(std::move(listing)), pattern_(std::move(pattern)), exclude_(exclude) {
    // A pattern without wildcards names its entries: they are looked up, not searched for.
    if (wildcard::is_literal(pattern_)) {
      const auto it = listing_->by_folded_name.find(wildcard::folded(pattern_));
      candidates_ = it == listing_->by_folded_name.end() ? &kNone : &it->second;
    }
  }

  std::uint16_t next(SEARCHREC& rec) override {
    const std::size_t count = candidates_ ? candidates_->size() : listing_->entries.size();
    while (at_ < count) {
      const std::size_t index = candidates_ ? (*candidates_)[at_] : at_;
      ++at_;
      const Listing::Entry& entry = listing_->entries[index];
      if (!candidates_ && !wildcard::matches(pattern_, entry.name)) continue;
      if ((entry.attributes & exclude_) != 0) continue;
      deliver(rec, entry.name, entry.attributes);
      return 0;
    }
    return listing_->end;
  }

 private:
  static inline const std::vector<std::size_t> kNone;
  std::shared_ptr<const Listing> listing_;
  std::string pattern_;
  std::int32_t exclude_;
  const std::vector<std::size_t>* candidates_ = nullptr;  // a literal pattern's entries
  std::size_t at_ = 0;
};

class PosixSystem final : public System {
 public:
  PosixSystem(int argc, char** argv)
      : arguments_(cmdline::arguments(std::vector<std::string>(argv, argv + argc))),
        output_utf8_(output_shows_utf8_now()) {}

  std::vector<std::string> arguments() override { return arguments_; }
  File& standard_input() override { return stdin_; }
  File& standard_output() override { return stdout_; }

  IoResult open(const std::string& name, OpenFor role, std::unique_ptr<File>& file) override {
    file.reset();
    int fd = -1;
    // The batch and the candidates are refused unless they are regular files.
    bool regular = true;
    const IoResult result = role == OpenFor::Batch       ? create(name, fd)
                            : role == OpenFor::Catalogue ? open_for_reading(name, fd, regular)
                                                         : open_candidate(name, fd);
    if (result == 0) file = std::make_unique<FdFile>(fd, Handle::Owned, regular);
    return result;
  }

  std::uint16_t find_first(const std::string& pattern, std::int32_t attributes,
                           SEARCHREC& rec) override {
    find_close(rec);
    if (pattern.empty()) return ioerror::kSearchPathNotFound;
    const std::size_t slash = pattern.rfind('/');
    const std::string directory = slash == std::string::npos ? "." : pattern.substr(0, slash + 1);
    rec.EXCLUDEATTR = ~attributes & (kAttrHidden | kAttrSystem | kAttrVolumeId | kAttrDirectory);
    std::string last = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
    // The first search of a directory reads it as it goes, holding nothing; the next one of the
    // same directory reads it once for all that follow.
    if (directory == searched_directory_ && listing_) {
      rec.FINDHANDLE = std::make_unique<ListingSearch>(listing_, std::move(last), rec.EXCLUDEATTR);
      return find_next(rec);
    }
    DIR* dir = ::opendir(directory.c_str());
    if (dir == nullptr) {
      // No such folder is nothing to search; a folder that cannot be read is a failure.
      // (ENOENT, and ENOTDIR, ENAMETOOLONG, ELOOP: those of "no such directory").
      const int error = errno;
      const IoResult failure = from_errno(error);
      return error == ENOENT || failure == ioerror::kPathNotFound ? ioerror::kSearchPathNotFound
                                                                  : failure;
    }
    if (directory == searched_directory_) {
      listing_ = std::make_shared<const Listing>(dir);
      ::closedir(dir);
      rec.FINDHANDLE = std::make_unique<ListingSearch>(listing_, std::move(last), rec.EXCLUDEATTR);
      return find_next(rec);
    }
    searched_directory_ = directory;
    listing_.reset();
    rec.FINDHANDLE = std::make_unique<DirSearch>(dir, std::move(last), rec.EXCLUDEATTR);
    return find_next(rec);
  }

  // The batch is read byte for byte here: a name is its bytes.
  bool batch_name(std::string_view name, std::string& out) override {
    out.assign(name);
    return true;
  }

  bool write_error_line(std::string_view line) noexcept override { return write_all_stderr(line); }
  bool output_shows_utf8() const noexcept override { return output_utf8_; }
  bool error_is_terminal() const noexcept override { return error_terminal; }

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
    if (fd < 0) return errno == ELOOP ? ioerror::kAccessDenied : from_errno(errno);
    posix::FdGuard guard(fd);
    struct stat st;
    if (::fstat(fd, &st) < 0) return from_errno(errno);
    if (!S_ISREG(st.st_mode) || st.st_nlink > 1 || (existed && posix::no_write_bits(st))) {
      return ioerror::kAccessDenied;
    }
    if (const IoResult locked = lock_whole(fd, F_WRLCK); locked != 0) return locked;
    if (::ftruncate(fd, 0) < 0) return from_errno(errno);
    batch_ = FileIdentity{st.st_dev, st.st_ino};
    fd_out = guard.release();
    return 0;
  }

  // The catalogue: read-only, shared for reading. O_NONBLOCK keeps a FIFO from blocking the open.
  IoResult open_for_reading(const std::string& name, int& fd_out, bool& regular) {
    const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return from_errno(errno);
    posix::FdGuard guard(fd);
    struct stat st;
    if (::fstat(fd, &st) < 0) return from_errno(errno);
    if (S_ISDIR(st.st_mode)) return ioerror::kAccessDenied;
    regular = S_ISREG(st.st_mode);
    if (regular) {
      if (const IoResult locked = lock_whole(fd, F_RDLCK); locked != 0) return locked;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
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

  std::vector<std::string> arguments_;
  std::string searched_directory_;          // of the search before
  std::shared_ptr<const Listing> listing_;  // that directory, once searched twice
  bool output_utf8_;
  FdFile stdin_{STDIN_FILENO, Handle::Borrowed};
  FdFile stdout_{STDOUT_FILENO, Handle::Borrowed};
  std::optional<FileIdentity> batch_;  // the delete batch, once it is open
};

// A standard stream that the program was started without must not be taken over by the first
// file it opens (the batch as standard output would receive the screen text): each closed one
// gets a placeholder on which every use fails, as with a missing handle. /dev/null opened the
// other way round, or where there is no /dev/null (a container without /dev) the wrong end of
// a pipe: reading a write end and writing a read end both fail with EBADF.
void hold_standard_descriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // Every lower descriptor is open by now, so a new one lands on `fd` itself.
    int placeholder = ::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
    if (placeholder < 0) {
      int ends[2];
      if (::pipe(ends) != 0) continue;
      placeholder = fd == STDIN_FILENO ? ends[1] : ends[0];
      const int other = fd == STDIN_FILENO ? ends[0] : ends[1];
      if (other != fd) ::close(other);  // else dup2 below replaces it
    }
    if (placeholder != fd) {
      ::dup2(placeholder, fd);
      ::close(placeholder);
    }
  }
}

}  // namespace

std::unique_ptr<System> open_system(int argc, char** argv) {
  hold_standard_descriptors();
  error_terminal = ::isatty(STDERR_FILENO) == 1;
  install_fault_handlers();
  return std::make_unique<PosixSystem>(argc, argv);
}

std::uintptr_t load_base() noexcept { return reinterpret_cast<std::uintptr_t>(&__ehdr_start); }

}  // namespace platform

namespace platform {

bool is_program_code(const void* address) noexcept {
  const auto a = reinterpret_cast<std::uintptr_t>(address);
  return a >= reinterpret_cast<std::uintptr_t>(&__ehdr_start) &&
         a < reinterpret_cast<std::uintptr_t>(&etext);
}

}  // namespace platform

namespace platform::posix {

IoResult errno_number(int error) noexcept { return from_errno(error); }

bool no_write_bits(const struct stat& st) noexcept { return (st.st_mode & 0222) == 0; }

bool write_all(int fd, std::string_view bytes) noexcept {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool may_open_as_candidate(const struct stat& st,
                           const std::optional<FileIdentity>& batch) noexcept {
  const FileIdentity id{st.st_dev, st.st_ino};
  return S_ISREG(st.st_mode) && !no_write_bits(st) && id != batch;
}

}  // namespace platform::posix
