#include "collection/collection.h"

#include <algorithm>
#include <set>
#include <utility>

namespace collection {
namespace {

bool byte_order_of(std::string_view a, std::string_view b) {
  // Bytes as unsigned values, whatever the sign of char.
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  });
}

bool byte_order(const platform::FolderEntry& a, const platform::FolderEntry& b) {
  return byte_order_of(a.name, b.name);
}

class Walker {
 public:
  Walker(platform::Walk& system, Recursion recursion, Visitor& visitor)
      : system_(system), recursion_(recursion), visitor_(visitor) {}

  void path(const std::string& given) {
    if (system_.expands_patterns() && is_pattern(given)) {
      pattern(given);
      return;
    }
    named(given);
  }

  // Each match is a PATH as if the user had typed it: the pattern's folder part as given, then
  // the name; the matches in byte order of their names.
  void pattern(const std::string& given) {
    std::vector<std::string> names;
    platform::PathLook failure;
    if (!system_.search(given, names, failure)) {
      if (failure.kind == platform::PathKind::Missing) {
        visitor_.missing(given, failure.reason);
      } else {
        unreadable(given, std::move(failure.reason));
      }
      return;
    }
    std::sort(names.begin(), names.end(), byte_order_of);
    const std::string folder = given.substr(0, given.size() - bare_name(given).size());
    for (const std::string& name : names) named(folder + name);
  }

  void named(const std::string& given) {
    const platform::PathLook look = system_.look(given);
    switch (look.kind) {
      case platform::PathKind::Missing:
        visitor_.missing(given, look.reason);
        return;
      case platform::PathKind::Folder:
        folder(given, given);
        return;
      case platform::PathKind::File:
        open(given, platform::Follow::Yes);
        return;
      case platform::PathKind::Special:
        unreadable(given, platform::kSpecialReason);
        return;
      case platform::PathKind::Unreadable:
        unreadable(given, look.reason);
        return;
    }
  }

  // `shown` is the folder as results name it: empty for the default folder.
  void folder(const std::string& where, const std::string& shown) {
    std::vector<platform::FolderEntry> entries;
    std::string reason;
    if (!system_.list(where, entries, reason)) {
      // The error names `where`, because `shown` is empty for the default folder; that one is
      // reported as ".".
      unreadable(where, reason);
      return;
    }
    std::sort(entries.begin(), entries.end(), byte_order);
    // Files first, subfolders after them, so the listing is kept until both are done.
    for (const platform::FolderEntry& entry : entries) {
      // A folder called "x.cas" is kept for the descent below, and a link or special file without
      // the extension is passed over silently.
      if (entry.kind == platform::EntryKind::Folder || !is_image_name(entry.name)) continue;
      const std::string path = path_of(shown, entry.name);
      switch (entry.kind) {
        case platform::EntryKind::Link:
          unreadable(path, platform::kLinkReason);
          break;
        case platform::EntryKind::Special:
          unreadable(path, platform::kSpecialReason);
          break;
        default:
          open(path, platform::Follow::No);
          break;
      }
    }
    if (recursion_ == Recursion::Off) return;
    for (const platform::FolderEntry& entry : entries) {
      // An entry listed as a Link is not descended into, even if it leads to a folder.
      if (entry.kind != platform::EntryKind::Folder) continue;
      const std::string path = path_of(shown, entry.name);
      folder(path, path);
    }
  }

 private:
  void open(const std::string& path, platform::Follow follow) {
    platform::OpenedImage opened = system_.open_image(path, follow);
    // A file reached again (a second PATH, a folder holding a PATH, a link, a hard link) is the
    // image already met: it was reported under the path that reached it first.
    if (opened.file && opened.identity &&
        !seen_.emplace(opened.identity->device, opened.identity->number).second) {
      (void)opened.file->close();  // read nothing: a failed close loses nothing
      return;
    }
    Image image{path, std::move(opened.file), opened.size, std::move(opened.reason)};
    visitor_.image(image);
  }

  void unreadable(const std::string& path, std::string reason) {
    Image image{path, nullptr, 0, std::move(reason)};
    visitor_.image(image);
  }

  platform::Walk& system_;
  Recursion recursion_;
  Visitor& visitor_;
  std::set<std::pair<std::uint64_t, std::uint64_t>> seen_;  // device and number of each file
};

}  // namespace

void walk(platform::Walk& system, const std::vector<std::string>& paths, Recursion recursion,
          Visitor& visitor) {
  Walker walker(system, recursion, visitor);
  if (paths.empty()) {
    walker.folder(".", "");
    return;
  }
  for (const std::string& path : paths) walker.path(path);
}

bool is_image_name(std::string_view name) {
  constexpr std::string_view kExtension = ".cas";
  // The length test keeps the subtraction below from wrapping around on a short name. A name of
  // just ".cas" passes.
  if (name.size() < kExtension.size()) return false;
  const std::string_view tail = name.substr(name.size() - kExtension.size());
  // Only A to Z are folded, independent of the locale, so "GAME.CAS" and "game.Cas" both match.
  return std::equal(tail.begin(), tail.end(), kExtension.begin(), [](char c, char wanted) {
    return (c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) == wanted;
  });
}

std::string path_of(const std::string& folder, std::string_view name) {
  if (folder.empty()) return std::string(name);
  std::string path = folder;
  if (!platform::ends_with_separator(folder)) path.push_back(platform::kSeparator);
  path.append(name);
  return path;
}

bool is_pattern(std::string_view path) {
  return bare_name(path).find_first_of("*?") != std::string_view::npos;
}

std::string_view bare_name(std::string_view path) {
#if defined(_WIN32)
  // The colon counts as a separator here, so "C:a.cas" gives "a.cas".
  const std::size_t cut = path.find_last_of("/\\:");
#else
  const std::size_t cut = path.rfind('/');
#endif
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

}  // namespace collection
