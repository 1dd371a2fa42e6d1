/*
 * Opens the library folder and the private folders inside it, and tells which file a name leads
 * to. `Library` and `HeldFolder` each own a directory handle that their destructor closes. A
 * `HeldFolder` gets its handle through `hold()`, whether `make()` has just created the folder or
 * `adopt()` takes one that exists. Names are compared by file identity rather than by text:
 * `identity_of()` supplies it to `Library::look()` and does not follow a link at the end of the
 * path.
 */
#include "add/library_win32.h"

#include <bcrypt.h>

#include <array>

#include "collection/collection.h"
#include "system/win32/held_file_win32.h"
#include "system/win32/win32_layer.h"

namespace add {
namespace {

using platform::win32::system_path;

// `random_suffix()` and `private_dir_name()` share this length, so a folder made here is
// recognised again later by its name.
constexpr std::size_t kSuffixLength = 10;

std::string random_suffix() {
  static constexpr std::string_view kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::array<unsigned char, kSuffixLength> bytes{};
  BCryptGenRandom(nullptr, bytes.data(), static_cast<ULONG>(bytes.size()),
                  BCRYPT_USE_SYSTEM_PREFERRED_RNG);
  std::string out;
  // A byte picks a character by its remainder: 65 % 62 is 3, which gives 'D'.
  for (const unsigned char byte : bytes) out.push_back(kAlphabet[byte % kAlphabet.size()]);
  return out;
}

// An open that asks nothing of the file, shares everything and follows no link: only to tell
// which file a name leads to.
HANDLE look_at(const std::string& path) {
  return CreateFileW(system_path(path).c_str(), 0,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

}  // namespace

Library::~Library() {
  if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
}

bool Library::open(const std::string& path, std::string& refusal) {
  // Reading and writing stay shared: the entries within are made, renamed and removed.
  const HANDLE handle = CreateFileW(system_path(path).c_str(), FILE_LIST_DIRECTORY,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    refusal = "cannot be opened (" + platform::win32::system_words(GetLastError()) + ")";
    return false;
  }
  BY_HANDLE_FILE_INFORMATION info;
  // The open above succeeds on an ordinary file too, so the directory attribute has to be checked.
  // Links are followed here, so a link to a folder is accepted as the library.
  if (!GetFileInformationByHandle(handle, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    CloseHandle(handle);
    refusal = "not a folder";
    return false;
  }
  handle_ = handle;
  path_ = path;
  return true;
}

std::string Library::path_of(std::string_view name) const {
  return collection::path_of(path_, name);
}

// Any error other than a missing file answers Taken: a name that cannot be examined is not given
// out. Without a checked state in `image`, an existing name is Taken as well.
Library::Name Library::look(const std::string& name,
                            const std::optional<platform::FileState>& image) const {
  platform::FileIdentity there;
  if (const DWORD error = identity_of(path_of(name), there); error != 0) {
    return missing(error) ? Name::Free : Name::Taken;
  }
  // A folder's index is never an image's: only the checked file itself is this image.
  return image && there == image->identity ? Name::ThisImage : Name::Taken;
}

HeldFolder::~HeldFolder() {
  if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
}

bool HeldFolder::hold(const std::string& path) {
  // Delete access without delete sharing: a second holder, a rename or a removal of the folder
  // by anyone else is refused while this handle is open; writers stay shared, as renames of
  // the entries within need them.
  const HANDLE handle = CreateFileW(
      system_path(path).c_str(), GENERIC_READ | DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  // The folder is opened without following links, so a link shows its own attributes and is
  // refused. The members are set only after these checks, so a failed call leaves the object
  // unchanged.
  if (!GetFileInformationByHandle(handle, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    CloseHandle(handle);
    return false;
  }
  handle_ = handle;
  path_ = path;
  return true;
}

companion::Outcome HeldFolder::make(const Library& parent, std::string_view prefix) {
  // Sixteen names are tried at most. Only a name that already exists leads to another try; a
  // different error ends the search with the system's words.
  for (int attempt = 0; attempt < 16; ++attempt) {
    const std::string name = std::string(prefix) + random_suffix();
    const std::string path = parent.path_of(name);
    if (!CreateDirectoryW(system_path(path).c_str(), nullptr)) {
      if (GetLastError() == ERROR_ALREADY_EXISTS) continue;
      return companion::Outcome::failed(platform::win32::system_words(GetLastError()));
    }
    // The result is not looked at: the attribute affects how the folder is listed, not whether it
    // can be used.
    SetFileAttributesW(system_path(path).c_str(), FILE_ATTRIBUTE_HIDDEN);
    if (!hold(path)) return companion::Outcome::failed("a private folder could not be held");
    name_ = name;
    return {};
  }
  return companion::Outcome::failed("a private folder could not be made");
}

// Takes over a folder that already exists, by its name within `parent`. False leaves it unheld,
// for instance when another process holds it.
bool HeldFolder::adopt(const Library& parent, const std::string& name) {
  if (!hold(parent.path_of(name))) return false;
  name_ = name;
  return true;
}

std::string HeldFolder::path_of(std::string_view entry) const {
  return collection::path_of(path_, entry);
}

std::vector<std::string> HeldFolder::names() const {
  std::vector<std::string> names;
  // FILE_ID_BOTH_DIR_INFO records, each at its NextEntryOffset, aligned for their fields.
  std::vector<std::uint64_t> buffer(8192);
  const DWORD bytes = static_cast<DWORD>(buffer.size() * sizeof(std::uint64_t));
  // The restart class rewinds the listing, so repeated calls on this handle begin at the first
  // entry; the other class continues from there. The loop ends when a call fails, as it does once
  // no entries remain.
  for (FILE_INFO_BY_HANDLE_CLASS asked = FileIdBothDirectoryRestartInfo;
       GetFileInformationByHandleEx(handle_, asked, buffer.data(), bytes);
       asked = FileIdBothDirectoryInfo) {
    const auto* at = reinterpret_cast<const unsigned char*>(buffer.data());
    for (;;) {
      const auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(at);
      // FileNameLength counts bytes and the name has no terminator: 10 bytes are 5 wide
      // characters.
      const std::string name = platform::win32::narrow(
          std::wstring_view(entry->FileName, entry->FileNameLength / sizeof(wchar_t)));
      if (name != "." && name != "..") names.push_back(name);
      // Offsets are relative to the current record, and zero marks the last one in this buffer,
      // not in the folder.
      if (entry->NextEntryOffset == 0) break;
      at += entry->NextEntryOffset;
    }
  }
  return names;
}

// Closing the handle completes a deletion that was accepted. Resetting it makes a second call, or
// the destructor after this, do nothing.
void HeldFolder::remove_if_empty() {
  if (handle_ == INVALID_HANDLE_VALUE) return;
  // A folder that still holds a file refuses the mark, and stays.
  (void)platform::win32::delete_by_handle(handle_);
  CloseHandle(handle_);
  handle_ = INVALID_HANDLE_VALUE;
}

// Checks length and prefix, not which characters the suffix holds: a prefix of 12 characters
// matches names of exactly 22.
bool private_dir_name(std::string_view name, std::string_view prefix) {
  return name.size() == prefix.size() + kSuffixLength && name.starts_with(prefix);
}

// Lists by path, without a held handle. A folder that cannot be searched gives an empty list, the
// same as an empty folder.
std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW(system_path(folder + "\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::string name = platform::win32::narrow(found.cFileName);
    if (name != "." && name != "..") names.push_back(name);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return names;
}

// Makes a path absolute, so that a journal entry still leads to the file when a later run starts
// in another folder. If the system cannot resolve the path, it is returned as given.
std::string from_root(const std::string& path) {
  const std::wstring wide = platform::win32::widen(path);
  const DWORD needed = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return path;
  std::wstring full(needed, L'\0');
  const DWORD got = GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
  // `needed` counts the terminator and `got` does not: a result of 10 characters gives 11, then
  // 10. A `got` of `needed` or more means that the buffer was too small.
  if (got == 0 || got >= needed) return path;
  full.resize(got);
  return platform::win32::narrow(full);
}

DWORD identity_of(const std::string& path, platform::FileIdentity& identity) {
  const HANDLE there = look_at(path);
  if (there == INVALID_HANDLE_VALUE) return GetLastError();
  BY_HANDLE_FILE_INFORMATION info;
  const bool known = GetFileInformationByHandle(there, &info) != 0;
  // Read before CloseHandle, which could replace the error code.
  const DWORD error = known ? 0 : GetLastError();
  CloseHandle(there);
  if (known) {
    // The two halves form one 64-bit index: high 1 and low 2 give 4294967298. The volume's serial
    // number goes with it, as an index is unique only within its volume.
    identity = {info.dwVolumeSerialNumber,
                (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
  }
  return error;
}

}  // namespace add
