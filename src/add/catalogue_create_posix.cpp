// A new catalogue appears whole or not at all: made without a name (O_TMPFILE) in its folder,
// locked, written and flushed, and only then linked under its name, which never replaces a
// file: where another program created the catalogue meanwhile, the run reads that one instead.
// Where the file system has no unnamed files, a hidden name in the same folder serves.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "add/catalogue_file.h"
#include "add/catalogue_folder.h"
#include "add/catalogue_held_posix.h"
#include "add/stop_point.h"

namespace add {
namespace {

// One write of the whole catalogue into the new file, flushed.
bool fill(int fd, std::string_view records, std::string& reason) {
  ssize_t n = -1;
  do {
    n = ::write(fd, records.data(), records.size());
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    reason = "the write failed (" + system_reason() + ")";
  } else if (static_cast<std::size_t>(n) != records.size()) {
    reason = "the system took only " + std::to_string(n) + " of " + std::to_string(records.size()) +
             " bytes (a full disk or a file-size limit)";
  } else if (::fsync(fd) != 0) {
    reason = "cannot be flushed to the disk (" + system_reason() + ")";
  } else {
    return true;
  }
  return false;
}

std::string hidden_name_for(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  const std::string bare = slash == std::string::npos ? name : name.substr(slash + 1);
  return folder_of(name) + "/." + bare + ".quernix-add-" + std::to_string(::getpid());
}

// Looks at the new file of `fd` and locks it for writing: its identity, or false with the
// reason why the catalogue cannot be created.
bool hold_new(int fd, platform::FileIdentity& identity, std::string& reason) {
  struct stat st;
  std::string refusal;
  if (::fstat(fd, &st) != 0 || !lock_catalogue(fd, true, refusal)) {
    reason = "cannot be created (" + (refusal.empty() ? system_reason() : refusal) + ")";
    return false;
  }
  identity = {st.st_dev, st.st_ino};
  return true;
}

}  // namespace

AppendOutcome CatalogueFile::create(std::string_view records, std::string& reason) {
  held_->fd.reset(::open(folder_of(name_).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666));
  if (held_->fd.get() < 0) {
    if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) {
      return create_named(records, reason);
    }
    reason = "cannot be created (" + system_reason() + ")";
    return AppendOutcome::Refused;
  }
  if (!hold_new(held_->fd.get(), identity_, reason)) return AppendOutcome::Refused;
  // A failure here leaves nothing behind: the unnamed file goes with its descriptor.
  if (!fill(held_->fd.get(), records, reason)) return AppendOutcome::Failed;
  stop_point(Step::Unnamed);
  bool taken = false;
  if (!held_->link_unnamed(name_, reason, taken)) {
    if (taken) return AppendOutcome::Raced;
    if (reason.empty()) return create_named(records, reason);  // no way to name it here
    return AppendOutcome::Failed;
  }
  return settle_linked(reason);
}

// Links the unnamed file under the catalogue's name: by its descriptor where the system lets
// this process (AT_EMPTY_PATH), else through /proc. False with `taken` when the name is taken,
// with an empty reason when neither way is open here.
bool CatalogueFile::Held::link_unnamed(const std::string& name, std::string& reason,
                                       bool& taken) const {
  if (::linkat(fd.get(), "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) return true;
  if (errno != EEXIST) {
    const std::string own = "/proc/self/fd/" + std::to_string(fd.get());
    if (::linkat(AT_FDCWD, own.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      return true;
    }
  }
  taken = errno == EEXIST;
  if (!taken && errno != ENOENT) reason = "cannot be created (" + system_reason() + ")";
  return false;
}

// The same under a hidden name of the same folder, linked under the catalogue's name and then
// removed. A run killed meanwhile leaves that hidden file behind, never a part of a catalogue.
AppendOutcome CatalogueFile::create_named(std::string_view records, std::string& reason) {
  const std::string hidden = hidden_name_for(name_);
  constexpr int kFlags = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
  held_->fd.reset(::open(hidden.c_str(), kFlags, 0666));
  if (held_->fd.get() < 0 && errno == EEXIST) {
    // Left by a killed run of the same process number: no live process holds it.
    ::unlink(hidden.c_str());
    held_->fd.reset(::open(hidden.c_str(), kFlags, 0666));
  }
  if (held_->fd.get() < 0) {
    reason = "cannot be created (" + system_reason() + ")";
    return AppendOutcome::Refused;
  }
  if (!hold_new(held_->fd.get(), identity_, reason)) {
    ::unlink(hidden.c_str());
    return AppendOutcome::Refused;
  }
  if (!fill(held_->fd.get(), records, reason)) {
    ::unlink(hidden.c_str());
    return AppendOutcome::Failed;
  }
  stop_point(Step::Unnamed);
  if (::link(hidden.c_str(), name_.c_str()) != 0) {
    const bool taken = errno == EEXIST;
    reason = "cannot be created (" + system_reason() + ")";
    ::unlink(hidden.c_str());
    return taken ? AppendOutcome::Raced : AppendOutcome::Failed;
  }
  ::unlink(hidden.c_str());
  return settle_linked(reason);
}

// Once the new catalogue has its name: its folder flushed, so that the name stays, and the name
// checked to lead to the file that was written.
AppendOutcome CatalogueFile::settle_linked(std::string& reason) {
  held_->look_at_linked(name_, identity_);
  if (!flush_folder_of(name_)) {
    reason = "its folder cannot be flushed to the disk (" + system_reason() + ")";
    std::string where;
    if (name_leads_here(where)) ::unlink(name_.c_str());
    return AppendOutcome::Failed;
  }
  return named_at_last(reason);
}

}  // namespace add
