#include "add/library_staging.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "add/fd_file.h"
#include "add/into_step.h"
#include "companion/whole_copy.h"
#include "system/posix/posix_open.h"

namespace add {
namespace {

using companion::Outcome;

std::string system_text(int error) { return std::strerror(error); }

// The image as it was checked: the same inode, size and last write.
bool as_checked(const struct stat& st, const platform::FileState& checked) {
  return st.st_dev == checked.identity.device && st.st_ino == checked.identity.number &&
         static_cast<std::uint64_t>(st.st_size) == checked.size &&
         std::int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec ==
             checked.modified_ns;
}

// Where an original is taken before it is compared and removed: a name can be swapped by anyone
// who may write its folder, so the entry is first moved where nobody else can reach it.
constexpr std::string_view kHeldPrefix = ".quernix-add-held-";

// Removes the original, when what its name leads to is the image checked; anything else is put
// back under its name.
std::string remove_original(const JournalEntry& entry) {
  const std::size_t slash = entry.original.rfind('/');
  const std::string folder_name = slash == 0 ? "/" : entry.original.substr(0, slash);
  const std::string name = entry.original.substr(slash + 1);
  const platform::posix::FdGuard folder(
      ::open(folder_name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() < 0) {
    return errno == ENOENT ? std::string()
                           : "the original cannot be removed (" + system_text(errno) + ")";
  }
  companion::PrivateDir held;
  if (const Outcome made = held.make(folder.get(), kHeldPrefix); !made) {
    return "the original cannot be set aside to be removed (" + made.reason() + ")";
  }
  std::string problem;
  if (const int error = companion::move_entry(folder.get(), name, held.fd(), name); error != 0) {
    if (error != ENOENT)
      problem = "the original cannot be set aside to be removed (" + system_text(error) + ")";
  } else {
    struct stat st;
    if (::fstatat(held.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        st.st_dev == entry.identity.device && st.st_ino == entry.identity.number) {
      if (::unlinkat(held.fd(), name.c_str(), 0) == 0) {
        into_step();
      } else {
        problem = "the original cannot be removed (" + system_text(errno) + ")";
      }
    } else {
      problem = "the original is not removed: its name leads to another file by now";
    }
    if (!problem.empty() && companion::move_entry(held.fd(), name, folder.get(), name) != 0) {
      problem += "; it is now " + folder_name + "/" + held.name() + "/" + name;
    }
  }
  held.remove_if_empty();
  return problem;
}

bool staged_exists(const companion::PrivateDir& dir, const std::string& name) {
  struct stat st;
  return ::fstatat(dir.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

}  // namespace

Settling complete(const Library& library, const companion::PrivateDir& dir,
                  const JournalEntry& entry) {
  Settling out;
  if (staged_exists(dir, entry.staged)) {
    const int error = companion::move_entry(dir.fd(), entry.staged, library.fd(), entry.final_name);
    if (error != 0) {
      out.problem =
          (error == EEXIST ? std::string("the name was taken in the library meanwhile")
                           : "cannot be named in the library (" + system_text(error) + ")") +
          "; its copy is " + library.path_of(dir.name() + "/" + entry.staged) +
          ", the original stays";
      return out;
    }
    // The name reaches the disk before the original goes.
    ::fsync(library.fd());
    into_step();
  }
  out.problem = remove_original(entry);
  out.done = out.problem.empty();
  return out;
}

Settling take_back(const Library& library, const companion::PrivateDir& dir,
                   const JournalEntry& entry) {
  Settling out;
  if (!staged_exists(dir, entry.staged)) {
    out.done = true;
    return out;
  }
  struct stat st;
  const bool original_stays =
      ::fstatat(AT_FDCWD, entry.original.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
      st.st_dev == entry.identity.device && st.st_ino == entry.identity.number;
  if (original_stays) {
    out.done = ::unlinkat(dir.fd(), entry.staged.c_str(), 0) == 0;
    if (!out.done) out.problem = "its copy cannot be removed (" + system_text(errno) + ")";
    return out;
  }
  // The original is gone: the copy is the image now, and is kept under its name.
  const int error = companion::move_entry(dir.fd(), entry.staged, library.fd(), entry.final_name);
  out.problem =
      error == 0 ? "its record was never appended, and the original is gone: the copy is kept as " +
                       library.path_of(entry.final_name)
                 : "its record was never appended, and the original is gone: the copy is " +
                       library.path_of(dir.name() + "/" + entry.staged);
  out.done = error == 0;
  return out;
}

Staging::~Staging() { dir_.remove_if_empty(); }

Outcome Staging::stage(const CheckedImage& image, const std::string& final_name,
                       const std::string& raw_crc) {
  if (!image.state)
    return Outcome::failed("not placed into the library (the system cannot tell which file it is)");
  if (!dir_.open()) {
    if (const Outcome made = dir_.make(library_.fd(), kStagingPrefix); !made) {
      return Outcome::failed("not placed into the library (" + made.reason() + ")");
    }
    into_step();
  }
  platform::posix::Look look;
  int fd = -1;
  if (look.take(image.path, platform::posix::Links::Follow) != 0 || look.open_read_only(fd) != 0) {
    return Outcome::failed("gone since it was checked");
  }
  const platform::posix::FdGuard held(fd);
  struct stat st;
  if (::fstat(fd, &st) != 0 || !as_checked(st, *image.state)) {
    return Outcome::failed("changed since it was checked");
  }
  const std::string staged = std::to_string(journal_.entries.size() + 1);
  // One file system: a new link of this very inode. Elsewhere (or where the system refuses a
  // link of another's file) a whole copy of what this descriptor reads.
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, self.c_str(), dir_.fd(), staged.c_str(), AT_SYMLINK_FOLLOW) != 0) {
    FdFile file(fd);
    int error = 0;
    bool copied = companion::copy_unnamed(dir_.fd(), staged, file, st, error);
    if (!copied && companion::no_unnamed_files(error)) {
      copied = companion::copy_named(dir_.fd(), staged, file, st, error);
    }
    if (!copied) {
      return Outcome::failed("not placed into the library (" + system_text(error) + ")");
    }
  }
  into_step();
  journal_.entries.push_back(
      {staged, final_name, from_root(image.path), image.state->identity, raw_crc});
  shown_.push_back(image.path);
  return {};
}

Outcome Staging::commit(const std::string& catalogue) {
  journal_.catalogue = from_root(catalogue);
  const std::string text = journal_text(journal_);
  bool written = false;
  {
    const platform::posix::FdGuard out(::openat(
        dir_.fd(), kJournalName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    written =
        out.get() >= 0 && platform::posix::write_all(out.get(), text) && ::fsync(out.get()) == 0;
  }
  // The copies' and the journal's names reach the disk before any record.
  if (!written || ::fsync(dir_.fd()) != 0) {
    return Outcome::failed("the library's journal cannot be written (" + system_text(errno) + ")");
  }
  into_step();
  return {};
}

void Staging::abandon() {
  for (const JournalEntry& entry : journal_.entries) ::unlinkat(dir_.fd(), entry.staged.c_str(), 0);
  if (dir_.open()) ::unlinkat(dir_.fd(), kJournalName, 0);
  journal_.entries.clear();
}

std::vector<std::pair<std::string, std::string>> Staging::finish() {
  std::vector<std::pair<std::string, std::string>> problems;
  for (std::size_t i = 0; i < journal_.entries.size(); ++i) {
    const Settling settled = complete(library_, dir_, journal_.entries[i]);
    if (!settled.problem.empty()) problems.emplace_back(shown_[i], settled.problem);
  }
  // What could not be completed stays in the journal, for the next run to try again.
  bool left = false;
  for (const JournalEntry& entry : journal_.entries)
    left = left || staged_exists(dir_, entry.staged);
  if (!left) {
    ::unlinkat(dir_.fd(), kJournalName, 0);
    into_step();
  }
  journal_.entries.clear();
  return problems;
}

}  // namespace add
