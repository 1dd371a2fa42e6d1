// The directory search on POSIX: readdir, with the attribute bits a Windows search gives, and a
// listing kept for the searches of a directory that follow the first.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/wildcard.h"
#include "platform/ioerror.h"
#include "system/posix/platform_posix.h"
#include "system/posix/posix_layer.h"

namespace platform::posix {
namespace {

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

  // The next entry that matches, in the order the directory lists them.
  std::uint16_t next(SEARCHREC& rec) override {
    for (;;) {
      errno = 0;  // readdir tells the end of the list from a failure only by errno
      const dirent* entry = ::readdir(dir_.get());
      if (entry == nullptr) return errno == 0 ? ioerror::kSearchNoMoreFiles : errno_number(errno);
      const std::string_view name = entry->d_name;
      if (!core::wildcard::matches(pattern_, name)) continue;
      const std::int32_t attributes = attributes_of(dir_.get(), *entry);
      if ((attributes & exclude_) != 0) continue;
      deliver(rec, name, attributes);
      return 0;
    }
  }

 private:
  DirStream dir_;
  std::string pattern_;
  std::int32_t exclude_;
};

// A directory read once and kept, for a run that searches it again and again (a shell-expanded
// `*.cas` hands over one pattern per file): listing it anew for each pattern would make the
// run quadratic in the number of files. Later searches see the directory as it was then.
}  // namespace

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
        if (errno != 0) end = errno_number(errno);
        return;
      }
      entries.push_back({entry->d_name, attributes_of(dir, *entry)});
      by_folded_name[core::wildcard::folded(entries.back().name)].push_back(entries.size() - 1);
    }
  }
};

namespace {

class ListingSearch final : public Search {
 public:
  ListingSearch(std::shared_ptr<const Listing> listing, std::string pattern, std::int32_t exclude)
      : listing_(std::move(listing)), pattern_(std::move(pattern)), exclude_(exclude) {
    // A pattern without wildcards names its entries: they are looked up, not searched for.
    if (core::wildcard::is_literal(pattern_)) {
      const auto it = listing_->by_folded_name.find(core::wildcard::folded(pattern_));
      candidates_ = it == listing_->by_folded_name.end() ? &kNone : &it->second;
    }
  }

  std::uint16_t next(SEARCHREC& rec) override {
    const std::size_t count = candidates_ ? candidates_->size() : listing_->entries.size();
    while (at_ < count) {
      const std::size_t index = candidates_ ? (*candidates_)[at_] : at_;
      ++at_;
      const Listing::Entry& entry = listing_->entries[index];
      if (!candidates_ && !core::wildcard::matches(pattern_, entry.name)) continue;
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

}  // namespace

DirectorySearches::DirectorySearches() = default;
DirectorySearches::~DirectorySearches() = default;

std::uint16_t DirectorySearches::find_first(const std::string& pattern, std::int32_t attributes,
                                            SEARCHREC& rec) {
  if (pattern.empty()) return ioerror::kSearchPathNotFound;
  const std::size_t slash = pattern.rfind('/');
  const std::string directory = slash == std::string::npos ? "." : pattern.substr(0, slash + 1);
  rec.EXCLUDEATTR = excluded_attributes(attributes);
  std::string last = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
  // The first search of a directory reads it as it goes, holding nothing; the next one of the
  // same directory reads it once for all that follow.
  if (directory == searched_directory_ && listing_) {
    rec.FINDHANDLE = std::make_unique<ListingSearch>(listing_, std::move(last), rec.EXCLUDEATTR);
    return rec.FINDHANDLE->next(rec);
  }
  DIR* dir = ::opendir(directory.c_str());
  if (dir == nullptr) {
    // No such folder is nothing to search; a folder that cannot be read is a failure.
    // (ENOENT, and ENOTDIR, ENAMETOOLONG, ELOOP: those of "no such directory").
    const int error = errno;
    const IoResult failure = errno_number(error);
    return error == ENOENT || failure == ioerror::kPathNotFound ? ioerror::kSearchPathNotFound
                                                                : failure;
  }
  if (directory == searched_directory_) {
    const DirStream stream(dir);
    listing_ = std::make_shared<const Listing>(dir);
    rec.FINDHANDLE = std::make_unique<ListingSearch>(listing_, std::move(last), rec.EXCLUDEATTR);
    return rec.FINDHANDLE->next(rec);
  }
  searched_directory_ = directory;
  listing_.reset();
  rec.FINDHANDLE = std::make_unique<DirSearch>(dir, std::move(last), rec.EXCLUDEATTR);
  return rec.FINDHANDLE->next(rec);
}

}  // namespace platform::posix
