// The images of a collection: the PATH arguments of a companion program walked into one image
// after another, in an order that stays the same from run to run, so that two reports of one
// collection can be compared line by line.
//
// A PATH names a file, checked whatever its name, or a folder, whose entries named `*.cas`
// (letters without regard to case) are its images: its files in byte order of their names, then,
// when recursive, its subfolders in byte order, each walked depth first. Links met in a folder
// are not followed; a PATH itself is. A file is one image however often it is reached (two PATHs,
// a PATH and the folder holding it, a link given as a PATH, two hard links): it is met once,
// under the path that reached it first.
//
// On Windows, where the shell hands a program its patterns as typed, a PATH whose last part holds
// `*` or `?` is a pattern: the system's directory search matches it there (long names only, so
// that `*.cas` covers exactly what a folder's `*.cas` entries are), and each match is then a PATH
// of its own, in byte order of the names; a pattern that matches nothing is a missing PATH. Paths
// are formed with the system's separator (`\` on Windows).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/walk.h"

namespace collection {

enum class Recursion { Off, On };

// One image as the walk meets it: open for reading, or with the reason it could not be.
struct Image {
  std::string path;                      // how a report names it (path_of)
  std::unique_ptr<platform::File> file;  // empty when unreadable
  std::uint64_t size = 0;                // when open
  std::string reason;                    // when unreadable
};

class Visitor {
 public:
  virtual ~Visitor() = default;
  // Each image in turn, each file once; the file may be taken. Only one is open at a time.
  virtual void image(Image& image) = 0;
  // A PATH that does not exist; the walk goes on with the next.
  virtual void missing(const std::string& path, const std::string& reason) = 0;
};

// The images of the PATHs in order; no PATH is the current folder, whose entries are then named
// by their bare names.
void walk(platform::Walk& system, const std::vector<std::string>& paths, Recursion recursion,
          Visitor& visitor);

// Whether a folder's entry is an image: its name ends in ".cas", letters without regard to case.
bool is_image_name(std::string_view name);

// Whether the last part of `path` holds `*` or `?` (a pattern where the system expands them).
bool is_pattern(std::string_view path);

// The path of an entry `name` of the folder `folder` as given: "folder/name" ("folder\name" on
// Windows), no second
// separator after one that ends the folder, and the bare name for the default folder (empty).
std::string path_of(const std::string& folder, std::string_view name);

// The last part of `path`: what follows its last separator.
std::string_view bare_name(std::string_view path);

}  // namespace collection
