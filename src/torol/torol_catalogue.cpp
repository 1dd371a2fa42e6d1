#include "torol/torol_catalogue.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <string>

#include "core/catalogue.h"
#include "platform/ioerror.h"
#include "system/posix/platform_posix.h"

namespace torol {
namespace {

using platform::posix::FdGuard;

// The kinds a catalogue is not, in the words of a refusal.
const char* kind_of(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "of an unknown kind";
}

std::string name() { return std::string(core::kCatalogueName); }

Outcome unreadable(int error) {
  return Outcome::failed(name() + ": cannot be read (" + std::strerror(error) + ")");
}

// A pipe read as it comes, for the index's reading; the reads block until the writer writes or
// closes it. It keeps the system's error for the refusal's words.
class PipeReads final : public platform::File {
 public:
  explicit PipeReads(int fd) : fd_(fd) {}
  platform::IoResult read(std::span<char> into, std::size_t& got) override {
    error = platform::posix::read_some(fd_, into, got);
    return error == 0 ? 0 : platform::posix::errno_number(error);
  }
  platform::IoResult write(std::string_view) override { return platform::ioerror::kWriteFailure; }
  platform::IoResult seek(std::uint32_t) override { return platform::ioerror::kAccessDenied; }
  platform::IoResult truncate(std::uint64_t) noexcept override {
    return platform::ioerror::kAccessDenied;
  }
  platform::IoResult close() override { return 0; }
  int error = 0;

 private:
  int fd_;
};

// Opens the file looked at through `look` for reading: the very inode through /proc/self/fd,
// or, without /proc, the name again, which must still lead to that file. A FIFO opened without
// O_NONBLOCK waits until a writer opens it, as any reader of a FIFO waits.
Outcome reopen(const FdGuard& look, const struct stat& looked, int flags, FdGuard& fd) {
  flags |= O_RDONLY | O_CLOEXEC | O_NOCTTY;
  const std::string self = "/proc/self/fd/" + std::to_string(look.get());
  fd.reset(::open(self.c_str(), flags));
  if (fd.get() < 0 && errno == ENOENT) {
    fd.reset(::open(name().c_str(), flags));
    struct stat st;
    if (fd.get() >= 0 &&
        (::fstat(fd.get(), &st) != 0 || st.st_dev != looked.st_dev || st.st_ino != looked.st_ino)) {
      return Outcome::failed(name() + ": replaced while it was opened");
    }
  }
  if (fd.get() < 0) return unreadable(errno);
  return {};
}

// Reads the pipe to its end into an index that keeps the texts.
Outcome read_whole(int fd, CatalogueSource& source) {
  PipeReads pipe(fd);
  const auto too_large = [] {
    return Outcome::failed(name() + ": out of memory reading the pipe to its end");
  };
  try {
    core::CatalogueIndex index;
    const platform::IoResult read = index.read(pipe);
    if (read == platform::ioerror::kOutOfMemory) return too_large();
    if (read != 0) return unreadable(pipe.error != 0 ? pipe.error : EIO);
    source.in_memory = std::move(index);
  } catch (const std::bad_alloc&) {
    source.in_memory.reset();
    return too_large();
  }
  return {};
}

}  // namespace

Outcome take_catalogue(CatalogueSource& source) {
  source.in_memory.reset();
  // A look that opens nothing: a device is never opened, nor a FIFO before its kind is known.
  const FdGuard look(::open(name().c_str(), O_PATH | O_CLOEXEC));
  struct stat st;
  if (look.get() < 0 || ::fstat(look.get(), &st) != 0) return unreadable(errno);
  if (!S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode)) {
    return Outcome::failed(name() + ": " + kind_of(st.st_mode) +
                           ", neither a regular file nor a pipe");
  }
  FdGuard fd(-1);
  // Each line opens a regular file again: one that no line could read refuses the run now.
  if (S_ISREG(st.st_mode)) return reopen(look, st, O_NONBLOCK, fd);
  if (Outcome opened = reopen(look, st, 0, fd); !opened) return opened;
  return read_whole(fd.get(), source);
}

}  // namespace torol
