// The rules for files and the reads and writes of a descriptor that the parts of the POSIX
// layer and quernix-torol share.
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "system/posix/platform_posix.h"

namespace platform::posix {

namespace {

std::int64_t nanoseconds(const timespec& t) {
  // Widened before the multiplication, so a 32-bit time_t cannot overflow: 2 s and 5 ns give
  // 2000000005.
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

}  // namespace

bool file_state(int fd, FileState& state, std::int64_t& now_ns) {
  struct stat st;
  return ::fstat(fd, &st) == 0 && file_state(st, state, now_ns);
}

bool file_state(const struct stat& st, FileState& state, std::int64_t& now_ns) {
  timespec now{};
  if (!S_ISREG(st.st_mode) || ::clock_gettime(CLOCK_REALTIME, &now) < 0) return false;
  state.identity = {st.st_dev, st.st_ino};
  state.size = static_cast<std::uint64_t>(st.st_size);
  state.modified_ns = nanoseconds(st.st_mtim);
  state.changed_ns = nanoseconds(st.st_ctim);
  now_ns = nanoseconds(now);
  return true;
}

bool no_write_bits(const struct stat& st) noexcept { return (st.st_mode & 0222) == 0; }

// ReadOnly is tested last, so it also tells that the file is regular with a single link; the
// batch's create relies on this when it overlooks ReadOnly for a file just made.
Unfit unfit_to_act_on(const struct stat& st) noexcept {
  if (!S_ISREG(st.st_mode)) return Unfit::NotRegular;
  if (st.st_nlink != 1) return Unfit::HardLinks;
  if (no_write_bits(st)) return Unfit::ReadOnly;
  return Unfit::None;
}

// For a non-empty span, 0 with nothing got is the end of the data. EAGAIN goes back to the caller,
// which can poll and retry.
int read_some(int fd, std::span<char> into, std::size_t& got) noexcept {
  got = 0;
  for (;;) {
    const ssize_t n = ::read(fd, into.data(), into.size());
    if (n >= 0) {
      got = static_cast<std::size_t>(n);
      return 0;
    }
    if (errno != EINTR) return errno;
  }
}

bool write_all(int fd, std::string_view bytes) noexcept {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    // Part may be written by then: of 10 bytes, 4 can be out when false is returned.
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool may_open_as_candidate(const struct stat& st,
                           const std::optional<FileIdentity>& batch) noexcept {
  const FileIdentity id{st.st_dev, st.st_ino};
  // While no batch is open, the empty optional differs from every id, so it excludes nothing.
  return S_ISREG(st.st_mode) && !no_write_bits(st) && id != batch;
}

}  // namespace platform::posix
