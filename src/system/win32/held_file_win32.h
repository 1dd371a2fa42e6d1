// A file held by the handle it was opened on, so that every act on it reaches that very file:
// opened by its name once, never followed through a link or junction, shared with readers only
// (no other writer, no delete, no rename while it is held), then read, deleted, renamed without
// replacing or copied whole through that handle. quernix-torol and quernix-add act through it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace platform::win32 {

// Renames the file or folder of `handle` (opened with DELETE access) to `path`, never replacing
// a file there: the one rule of every rename by handle. A relative `path` is made full first, as
// the system would otherwise take it within the file's own folder. 0, or the system's error code.
DWORD rename_by_handle(HANDLE handle, const std::wstring& path);
// Marks the file or empty folder of `handle` (opened with DELETE access) for deletion: it goes
// once its last handle is closed. 0, or the system's error code.
DWORD delete_by_handle(HANDLE handle);

// What the system tells of a held file when it is opened.
struct HeldInfo {
  DWORD attributes = 0;   // FILE_ATTRIBUTE_*
  DWORD links = 0;        // its hard links
  FileIdentity identity;  // the volume's serial number and the file's index
  std::uint64_t size = 0;
  bool disk = false;  // a file on disk (not a device or a pipe)

  bool directory() const { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
  bool reparse_point() const { return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }
  bool read_only() const { return (attributes & FILE_ATTRIBUTE_READONLY) != 0; }
  bool system() const { return (attributes & FILE_ATTRIBUTE_SYSTEM) != 0; }
};

// How a whole copy is made: hidden (where it lies among the user's files until it is named), or
// plain (inside a folder that is hidden itself).
enum class CopyShown { Hidden, Plain };

class HeldFile final : public File {
 public:
  // Opens `path` (as system_path gives it) with GENERIC_READ | DELETE, sharing reading only, the
  // name itself if it is a link or junction, a folder as well (so that it can be told as one),
  // and asks its information. 0, or the system's error code: ERROR_SHARING_VIOLATION when
  // another program holds the file in a way this sharing refuses.
  static DWORD open(const std::wstring& path, std::unique_ptr<HeldFile>& held);

  // Creates `path` new (never over an existing file), hidden, for reading, writing and delete,
  // sharing reading only; fills it with all of `source`'s bytes, read through its handle from
  // its start, and flushes them to the disk. 0, or the system's error code; a copy that failed
  // half way is deleted by its handle.
  static DWORD copy_whole(HeldFile& source, const std::wstring& path,
                          std::unique_ptr<HeldFile>& copy, CopyShown shown = CopyShown::Hidden);

  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  ~HeldFile() override;

  const HeldInfo& info() const { return info_; }
  HANDLE handle() const { return handle_; }

  // Marks the held file for deletion (FileDispositionInfo): it is gone once the handle is
  // closed, which close() does. 0, or the system's error code.
  DWORD delete_on_close();
  // Renames the held file to `path` (a full path, or one system_path gives), never replacing a
  // file there (ERROR_ALREADY_EXISTS then). 0, or the system's error code:
  // ERROR_NOT_SAME_DEVICE when `path` lies on another volume.
  DWORD rename_to(const std::wstring& path);

  IoResult read(std::span<char> into, std::size_t& got) override;
  // A held file is only read through this class; its writes are copy_whole's.
  IoResult write(std::string_view bytes) override;
  IoResult seek(std::uint32_t position) override;
  bool rereadable() const override { return info_.disk; }
  IoResult truncate(std::uint64_t size) noexcept override;
  IoResult close() override;
  bool identity(FileIdentity& id) const override;
  bool state(FileState& state, std::int64_t& now_ns) const override;

 private:
  explicit HeldFile(HANDLE handle) : handle_(handle) {}
  DWORD ask_info();

  HANDLE handle_;
  HeldInfo info_;
};

}  // namespace platform::win32
