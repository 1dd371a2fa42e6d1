// The library of `quernix-add --into LIBRARY` on Windows: the folder, each image's place in it,
// and the private folders a run keeps its copies and journal in, held by their handles.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "add/library_place.h"
#include "companion/outcome.h"
#include "platform/platform.h"

namespace add {

class Library final : public LibraryNames {
 public:
  Library() = default;
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  ~Library();

  // Opens the folder (LIBRARY itself may be a link to it) and holds it for the run, sharing no
  // deletion, so that it can be neither renamed nor removed meanwhile; false with the reason.
  bool open(const std::string& path, std::string& refusal);

  const std::string& path() const { return path_; }
  std::string path_of(std::string_view name) const override;
  Name look(const std::string& name,
            const std::optional<platform::FileState>& image) const override;

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
  std::string path_;
};

// A hidden private folder in the library, held open for the run with delete access and without
// sharing deletion: while a running program holds it, no other run can take it over, nor remove
// or rename it.
class HeldFolder {
 public:
  HeldFolder() = default;
  HeldFolder(const HeldFolder&) = delete;
  HeldFolder& operator=(const HeldFolder&) = delete;
  ~HeldFolder();

  // Makes a new one in `parent` under `prefix` and a random suffix, and holds it.
  companion::Outcome make(const Library& parent, std::string_view prefix);
  // Takes over the existing one `name` of `parent`, if no running program holds it: a folder,
  // not a link or junction.
  bool adopt(const Library& parent, const std::string& name);

  bool open() const { return handle_ != INVALID_HANDLE_VALUE; }
  const std::string& name() const { return name_; }
  const std::string& path() const { return path_; }
  // The path of `entry` in the folder.
  std::string path_of(std::string_view entry) const;
  // Its entries but `.` and `..`, read through the handle held (a search by name would open
  // the folder again, and be refused by the hold itself).
  std::vector<std::string> names() const;

  // Removes it once it is empty, by its handle: only the folder this run holds can go.
  void remove_if_empty();

 private:
  bool hold(const std::string& path);

  HANDLE handle_ = INVALID_HANDLE_VALUE;
  std::string path_;
  std::string name_;
};

// True when `name` is one of the private folders of `prefix` by its form.
bool private_dir_name(std::string_view name, std::string_view prefix);

// The names in `folder`, but `.` and `..`.
std::vector<std::string> names_in(const std::string& folder);

// `path` in full: a journal read by a run in another folder still finds it.
std::string from_root(const std::string& path);

// Which file `path` leads to, without following a link: 0, or the system's error code.
DWORD identity_of(const std::string& path, platform::FileIdentity& identity);

// The error codes of a name that leads nowhere.
inline bool missing(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

}  // namespace add
