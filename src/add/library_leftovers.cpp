/*
 * Goes through the library's private folders, adopts each one it can and settles it by its
 * journal. Without a complete journal its files are removed as mere copies; a journal of another
 * catalogue is only reported; otherwise each entry is completed or taken back, depending on
 * whether the catalogue has its raw CRC. The words are produced in either mode, while the removals
 * and settling here happen only under Settle::Do.
 */
#include "add/library_leftovers.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "add/library_journal.h"
#include "add/library_staging.h"
#include "add/library_words.h"
#include "companion/private_dir.h"

namespace add {
namespace {

// The names of the folder `fd` holds, but `.` and `..`.
std::vector<std::string> names_in(int fd) {
  std::vector<std::string> names;
  // Opening "." anew gives the listing its own read position, apart from the caller's descriptor.
  // A folder that cannot be listed gives no names, just as an empty one does.
  platform::posix::FdGuard copy(::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  const platform::posix::DirStream dir(copy);
  if (dir.get() == nullptr) return names;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  // The names are all copied out first, so the caller can remove files without disturbing a
  // listing under way.
  return names;
}

std::string read_text(int dir, const char* name, bool& found) {
  std::string text;
  // O_NOFOLLOW refuses a symbolic link standing in the file's place.
  const platform::posix::FdGuard in(::openat(dir, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  found = in.get() >= 0;
  if (!found) return text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(in.get(), buffer, sizeof buffer);
    // An interrupted read is tried again. Any other error ends the text there, and a journal cut
    // short by it is then refused by read_journal.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

// Two spellings or a link may lead to one catalogue, so device and inode number decide where the
// paths differ. If either path cannot be looked at, they count as different files.
bool same_file(const std::string& a, const std::string& b) {
  if (a == b) return true;
  struct stat sa;
  struct stat sb;
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// Pairs each act on a leftover with the words for it. It keeps a reference to the library, which
// must outlive it.
class Settler {
 public:
  Settler(const Library& library, Settle settle, Names names, Leftovers& out)
      : library_(library), settle_(settle), words_(settle, names, out) {}

  // A directory whose journal was never completed: nothing was appended, nothing removed.
  void copies_only(const companion::PrivateDir& dir) {
    const std::vector<std::string> names = names_in(dir.fd());
    if (names.empty()) return;  // killed right after the directory was made, or emptied
    // An incomplete journal is among these names and goes with the copies.
    if (settle_ == Settle::Do) {
      for (const std::string& name : names) ::unlinkat(dir.fd(), name.c_str(), 0);
    }
    words_.copies_only(library_.path_of(dir.name()), names.size());
  }

  void entry(const companion::PrivateDir& dir, const JournalEntry& entry, bool appended) {
    words_.entry(entry.original, appended, library_.path_of(entry.final_name));
    // The entry is put into words before this, so a dry run names it too; only real settling can
    // add a problem.
    if (settle_ == Settle::Say) return;
    const Settling settled =
        appended ? complete(library_, dir, entry) : take_back(library_, dir, entry);
    if (!settled.problem.empty()) words_.problem(entry.original, settled.problem);
  }

  void for_another_catalogue(const std::string& name, const std::string& catalogue) {
    words_.for_another_catalogue(library_.path_of(name), catalogue);
  }

 private:
  const Library& library_;
  Settle settle_;
  LeftoverWords words_;
};

}  // namespace

Leftovers settle_leftovers(const Library& library, const std::string& catalogue,
                           const std::function<bool(std::string_view raw_crc)>& in_catalogue,
                           Settle settle, Names names) {
  Leftovers out;
  Settler settler(library, settle, names, out);
  for (const std::string& name : names_in(library.fd())) {
    if (!companion::private_dir_name(name, kStagingPrefix)) continue;
    companion::PrivateDir dir;
    if (!dir.adopt(library.fd(), name)) continue;  // another user's, or a running adder's
    bool found = false;
    Journal journal;
    // A journal that cannot be opened reads as empty text, which is refused for lack of a header,
    // so it goes the same way as a half-written one.
    if (!read_journal(read_text(dir.fd(), kJournalName, found), journal)) {
      settler.copies_only(dir);
    } else if (!same_file(journal.catalogue, from_root(catalogue))) {
      settler.for_another_catalogue(name, journal.catalogue);
      // Skips the removal below: these entries can be judged only against their own catalogue.
      continue;
    } else {
      for (const JournalEntry& entry : journal.entries) {
        settler.entry(dir, entry, in_catalogue(entry.raw_crc));
      }
      // One name left is the journal itself, so no copy needs it any more. While a copy remains
      // the journal must stay, as the next run needs it to settle that copy.
      if (settle == Settle::Do && names_in(dir.fd()).size() == 1) {
        ::unlinkat(dir.fd(), kJournalName, 0);
      }
    }
    if (settle == Settle::Do) dir.remove_if_empty();
  }
  return out;
}

}  // namespace add
