// The catalogue's system calls on Windows. A lookup of quernix.exe opens the catalogue for
// reading and shares only reading, so that no writer is let in while it reads; quernix-add
// holds it the same way, with write access for --apply, so that no lookup is let in while
// records are appended and none ever reads a record half-written. Either refuses the other at
// once (a sharing violation): nothing waits.
#include <windows.h>

#include <algorithm>

#include "add/catalogue_file.h"
#include "add/catalogue_folder.h"
#include "add/catalogue_held_win32.h"
#include "add/size_note.h"
#include "system/win32/win32_layer.h"

namespace add {
namespace {

using platform::win32::system_path;

constexpr const char* kLinkRefusal =
    "a link (a reparse point); the catalogue is never written through a link";
constexpr const char* kReplacedRefusal = "replaced by another file while it was opened";

bool missing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

HANDLE open_shared_read(const std::wstring& path, DWORD access, DWORD sharing) {
  return CreateFileW(path.c_str(), access, sharing, nullptr, OPEN_EXISTING,
                     FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

// Who holds the catalogue so that a writer sharing reading is refused: a lookup reads it
// sharing only reading, which lets in another reader that shares only reading; a writer that
// shares reading lets in only a reader that shares writing too; anything else shares nothing.
std::string holder_of(const std::wstring& path) {
  for (const auto& [sharing, words] :
       {std::pair{DWORD{FILE_SHARE_READ}, "being read by a lookup at this moment"},
        std::pair{DWORD{FILE_SHARE_READ | FILE_SHARE_WRITE},
                  "held by another program that writes it"}}) {
    const HANDLE probe = open_shared_read(path, GENERIC_READ, sharing);
    if (probe != INVALID_HANDLE_VALUE) {
      CloseHandle(probe);
      return words;
    }
  }
  return "held by another program";
}

bool read_whole(HANDLE handle, std::uint64_t size, std::string& bytes) {
  bytes.clear();
  bytes.reserve(static_cast<std::size_t>(size) + 1);
  std::size_t filled = 0;
  for (;;) {
    if (filled == bytes.size()) bytes.resize(std::max(bytes.capacity(), filled + 65536));
    const std::size_t room = std::min<std::size_t>(bytes.size() - filled, 0x40000000);
    DWORD n = 0;
    if (!ReadFile(handle, bytes.data() + filled, static_cast<DWORD>(room), &n, nullptr)) {
      return false;
    }
    if (n == 0) break;
    filled += n;
  }
  bytes.resize(filled);
  return true;
}

}  // namespace

CatalogueFile::CatalogueFile() : held_(std::make_unique<Held>()) {}
CatalogueFile::~CatalogueFile() = default;

bool CatalogueFile::open(const std::string& name, Access access, std::string& refusal) {
  release();
  name_ = name;
  notice_.clear();
  const std::wstring path = system_path(name);
  // The name is looked at before it is opened, and the open never follows a link.
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    if (!missing(GetLastError())) {
      refusal = "cannot be read (" + system_reason() + ")";
      return false;
    }
    exists_ = false;
    if (access == Access::Append && !drop_stray_note(refusal)) return false;
    // A dry run asks whether --apply could create it: its folder must be there. Said in the
    // words of the create that would fail.
    if (access == Access::Check) {
      const DWORD folder = GetFileAttributesW(system_path(folder_of(name)).c_str());
      if (folder == INVALID_FILE_ATTRIBUTES) {
        if (missing(GetLastError())) SetLastError(ERROR_PATH_NOT_FOUND);
        unwritable_ = "cannot be created (" + system_reason() + ")";
      } else if ((folder & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        unwritable_ = "cannot be created (" + system_reason() + ")";
      }
    }
    return true;
  }
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    refusal = kLinkRefusal;
    return false;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    refusal = "not a regular file";
    return false;
  }
  // Checked by the program itself: an administrator's open for writing may pass it.
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    unwritable_ = "read-only (its read-only attribute is set)";
  }
  HANDLE handle = INVALID_HANDLE_VALUE;
  if (unwritable_.empty()) {
    // --apply holds it so; a dry run only looks whether it could, and lets go at once.
    handle = open_shared_read(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ);
    if (handle == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      if (error == ERROR_SHARING_VIOLATION) {
        refusal = holder_of(path);
        return false;
      }
      if (error == ERROR_ACCESS_DENIED) unwritable_ = "cannot be written (" + system_reason() + ")";
    } else if (access == Access::Check) {
      CloseHandle(handle);
      handle = INVALID_HANDLE_VALUE;
    }
  }
  writable_fd_ = handle != INVALID_HANDLE_VALUE;
  if (!writable_fd_) handle = open_shared_read(path, GENERIC_READ, FILE_SHARE_READ);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    refusal = error == ERROR_SHARING_VIOLATION ? holder_of(path)
              : missing(error)                 ? kReplacedRefusal
                                               : "cannot be read (" + system_reason() + ")";
    return false;
  }
  held_->reset(handle);
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    refusal = "not a regular file";
    return false;
  }
  if (!GetFileInformationByHandle(handle, &info)) {
    refusal = "cannot be read (" + system_reason() + ")";
    return false;
  }
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    refusal = kLinkRefusal;
    return false;
  }
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    refusal = kReplacedRefusal;
    return false;
  }
  // A second name of the file would grow as well, unseen by whoever reads it under that name.
  if (info.nNumberOfLinks > 1) {
    refusal =
        "has " + std::to_string(info.nNumberOfLinks) + " hard links; only a file with one is grown";
    return false;
  }
  exists_ = true;
  identity_ = identity_in(info);
  const std::uint64_t size = (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
  if (!read_whole(handle, size, bytes_)) {
    refusal = "cannot be read (" + system_reason() + ")";
    return false;
  }
  size_ = static_cast<std::int64_t>(bytes_.size());
  return take_note(refusal);
}

bool CatalogueFile::cut_to(std::int64_t size) {
  LARGE_INTEGER to;
  to.QuadPart = size;
  const HANDLE handle = held_->handle;
  return SetFilePointerEx(handle, to, nullptr, FILE_BEGIN) && SetEndOfFile(handle) &&
         FlushFileBuffers(handle);
}

bool CatalogueFile::size_unchanged() const {
  LARGE_INTEGER size;
  return GetFileSizeEx(held_->handle, &size) && size.QuadPart == size_;
}

void CatalogueFile::release() { held_->reset(); }

}  // namespace add
