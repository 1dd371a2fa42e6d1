// The append to a catalogue that exists, so that every reader sees the catalogue as it was or
// with all the new records: a Ctrl-Z ends the catalogue for every lookup (the line rules of
// quernix, quernix-report and quernix-torol alike), so the records are written behind one,
// flushed, and only then does their first byte take the Ctrl-Z's place, in a write of one byte
// that no signal or crash can split. The size note beside the catalogue, flushed first, tells
// the next run where to cut back to after a SIGKILL or a power loss.
#include <fcntl.h>
#include <linux/limits.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>

#include "add/catalogue_file.h"
#include "add/catalogue_folder.h"
#include "add/catalogue_held_posix.h"
#include "add/signal_hold.h"
#include "add/size_note.h"
#include "add/stop_point.h"

namespace add {
namespace {

constexpr char kCtrlZ = '\x1A';

// One write of `bytes` at `offset`; `taken_before` bytes of `total` went in by earlier writes.
bool put_at(int fd, std::string_view bytes, off_t offset, std::size_t taken_before,
            std::size_t total, std::string& reason) {
  ssize_t n = -1;
  do {
    n = ::pwrite(fd, bytes.data(), bytes.size(), offset);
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

bool flush(int fd, std::string& reason) {
  if (::fsync(fd) == 0) return true;
  reason = "cannot be flushed to the disk (" + system_reason() + ")";
  return false;
}

}  // namespace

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

AppendOutcome CatalogueFile::append(std::string_view records, std::string& reason) {
  const SignalHold hold;
  if (!exists_) return create(records, reason);
  if (!unwritable_.empty()) {
    reason = unwritable_;
    return AppendOutcome::Refused;
  }
  return grow(records, reason);
}

AppendOutcome CatalogueFile::grow(std::string_view records, std::string& reason) {
  stop_point(Step::Locked);
  std::string where;
  if (!name_leads_here(where)) {
    reason = "its name leads to another file by now (renamed or replaced while it was read)";
    return AppendOutcome::Refused;
  }
  struct stat st;
  if (::fstat(held_->fd.get(), &st) != 0 || st.st_size != size_) {
    reason = "changed by another program while it was read";
    return AppendOutcome::Refused;
  }
  if (records.empty()) return AppendOutcome::Added;
  if (!write_size_note(name_, size_, reason)) return AppendOutcome::Refused;
  stop_point(Step::Noted);
  const int fd = held_->fd.get();
  const std::size_t total = records.size();
  // The Ctrl-Z is flushed on its own first: a power loss before the records' flush may keep the
  // new size and the later pages, never the end of the catalogue without its Ctrl-Z.
  if (put_at(fd, std::string_view(&kCtrlZ, 1), size_, 0, total, reason) && flush(fd, reason) &&
      put_at(fd, records.substr(1), size_ + 1, 1, total, reason) && flush(fd, reason)) {
    stop_point(Step::Hidden);
    if (put_at(fd, records.substr(0, 1), size_, 0, total, reason) && flush(fd, reason)) {
      stop_point(Step::Appended);
      // Once the note is gone, nothing cuts the records back: it goes only after their flush.
      if (remove_size_note(name_, reason)) {
        if (!name_leads_here(where)) {
          reason = where;
          return AppendOutcome::Elsewhere;
        }
        return AppendOutcome::Added;
      }
    }
  }
  cut_back();
  return AppendOutcome::Failed;
}

}  // namespace add
