#include "torol/torol_open.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "platform/ioerror.h"
#include "system/posix/platform_posix.h"
#include "system/posix/posix_open.h"

namespace torol {
namespace {

using platform::IoResult;
using platform::ioerror::kAccessDenied;

// The candidate, read only: the re-check never writes an image.
class CandidateFile final : public platform::File {
 public:
  explicit CandidateFile(int fd) : fd_(fd) {}

  IoResult read(std::span<char> into, std::size_t& got) override {
    return platform::posix::read_some(fd_.get(), into, got) == 0 ? 0 : kAccessDenied;
  }
  IoResult write(std::string_view bytes) override {
    (void)bytes;
    return kAccessDenied;
  }
  IoResult seek(std::uint32_t position) override {
    return ::lseek(fd_.get(), position, SEEK_SET) < 0 ? kAccessDenied : 0;
  }
  IoResult truncate(std::uint64_t size) noexcept override {
    (void)size;
    return kAccessDenied;
  }
  IoResult close() override {
    const int fd = fd_.release();
    return fd >= 0 && ::close(fd) != 0 ? kAccessDenied : 0;
  }
  bool rereadable() const override { return true; }
  bool identity(platform::FileIdentity& id) const override {
    struct stat st;
    if (::fstat(fd_.get(), &st) != 0) return false;
    id = {st.st_dev, st.st_ino};
    return true;
  }
  // Its size, for the words on an image cut short.
  bool state(platform::FileState& state, std::int64_t& now_ns) const override {
    return platform::posix::file_state(fd_.get(), state, now_ns);
  }

 private:
  platform::posix::FdGuard fd_;
};

// The scan's rule for a candidate (a regular file with a write bit, also for root); the batch's
// own file is kept out by the runner, which knows it by its held descriptor.
bool may_be_candidate(const struct stat& st) {
  return platform::posix::may_open_as_candidate(st, std::nullopt);
}

// The name's own entry, looked at and opened as the scan looks before it opens, but without
// following a link; the same rule for a candidate holds before the open and after it.
int open_without_following(const std::string& name) {
  platform::posix::Look look;
  if (look.take(name, platform::posix::Links::DoNotFollow) != 0 ||
      !may_be_candidate(look.status())) {
    return -1;
  }
  int opened = -1;
  if (look.open_read_write(opened) != 0) return -1;
  platform::posix::FdGuard fd(opened);
  struct stat st;
  if (::fstat(fd.get(), &st) != 0 || !may_be_candidate(st)) return -1;
  return fd.release();
}

}  // namespace

IoResult NoFollowSystem::open(const std::string& name, platform::OpenFor role,
                              std::unique_ptr<platform::File>& file) {
  if (role != platform::OpenFor::Candidate) return real_.open(name, role, file);
  file.reset();
  platform::posix::FdGuard fd(open_without_following(name));
  if (fd.get() < 0) return kAccessDenied;
  // As the scan does: refused while another program holds a write lock on it.
  if (platform::posix::lock_whole(fd.get(), F_RDLCK) != 0) return kAccessDenied;
  file = std::make_unique<CandidateFile>(fd.release());
  return 0;
}

}  // namespace torol
