// A file held by its handle on Windows: every act goes through the handle it was opened on.
#include "system/win32/held_file_win32.h"

#include <cstddef>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "platform/ioerror.h"
#include "system/win32/win32_layer.h"

namespace platform::win32 {

// The handle goes into a HeldFile before its information is asked, so a failure of ask_info closes
// it on return. `held` is emptied first and filled last, so it stays null on every error.
DWORD HeldFile::open(const std::wstring& path, std::unique_ptr<HeldFile>& held) {
  held.reset();
  // FILE_FLAG_BACKUP_SEMANTICS opens a folder too, which is then told as one, not as "access
  // denied"; FILE_FLAG_OPEN_REPARSE_POINT opens a link or junction itself, never its target.
  const HANDLE handle =
      CreateFileW(path.c_str(), GENERIC_READ | DELETE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                  FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return GetLastError();
  std::unique_ptr<HeldFile> file(new HeldFile(handle));
  if (const DWORD error = file->ask_info(); error != 0) return error;
  held = std::move(file);
  return 0;
}

// CREATE_NEW makes an existing `path` an error before anything is marked for deletion, so that
// file stays untouched. The source's read position is moved and is left at its end after a full
// copy.
DWORD HeldFile::copy_whole(HeldFile& source, const std::wstring& path,
                           std::unique_ptr<HeldFile>& copy, CopyShown shown) {
  copy.reset();
  const HANDLE handle = CreateFileW(
      path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr, CREATE_NEW,
      (shown == CopyShown::Hidden ? FILE_ATTRIBUTE_HIDDEN : FILE_ATTRIBUTE_NORMAL) |
          FILE_FLAG_OPEN_REPARSE_POINT,
      nullptr);
  if (handle == INVALID_HANDLE_VALUE) return GetLastError();
  std::unique_ptr<HeldFile> made(new HeldFile(handle));
  // The new file exists from here on, so each error goes through `fail`: it marks the file for
  // deletion, and the destruction of `made` on return closes the handle. The error code is an
  // argument, taken before the deletion can change the last error.
  const auto fail = [&made](DWORD error) {
    (void)made->delete_on_close();
    return error;
  };
  if (source.seek(0) != 0) return fail(GetLastError() != 0 ? GetLastError() : ERROR_READ_FAULT);
  // A source of 150,000 bytes is read as 65,536, 65,536 and 18,928 bytes, then 0, which ends the
  // loop.
  std::vector<char> buffer(1 << 16);
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(source.handle_, buffer.data(), static_cast<DWORD>(buffer.size()), &got,
                  nullptr)) {
      return fail(GetLastError());
    }
    if (got == 0) break;
    DWORD put = 0;
    if (!WriteFile(handle, buffer.data(), got, &put, nullptr)) return fail(GetLastError());
    // A short write that reports success sets no error of its own, so one is chosen here.
    if (put != got) return fail(ERROR_DISK_FULL);
  }
  if (!FlushFileBuffers(handle)) return fail(GetLastError());
  // Asked only after the writing, so that the recorded size is that of the full copy.
  if (const DWORD error = made->ask_info(); error != 0) return fail(error);
  copy = std::move(made);
  return 0;
}

HeldFile::~HeldFile() {
  if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
}

// Fills a snapshot that later calls do not refresh.
DWORD HeldFile::ask_info() {
  BY_HANDLE_FILE_INFORMATION all;
  if (!GetFileInformationByHandle(handle_, &all)) return GetLastError();
  info_.attributes = all.dwFileAttributes;
  info_.links = all.nNumberOfLinks;
  // The high half is widened before the shift, as a 32-bit value cannot be shifted by 32: high 2
  // and low 5 give 8,589,934,597.
  info_.identity = {all.dwVolumeSerialNumber,
                    static_cast<std::uint64_t>(all.nFileIndexHigh) << 32 | all.nFileIndexLow};
  info_.size = static_cast<std::uint64_t>(all.nFileSizeHigh) << 32 | all.nFileSizeLow;
  info_.disk = GetFileType(handle_) == FILE_TYPE_DISK;
  return 0;
}

DWORD HeldFile::delete_on_close() { return delete_by_handle(handle_); }

DWORD HeldFile::rename_to(const std::wstring& path) { return rename_by_handle(handle_, path); }

DWORD delete_by_handle(HANDLE handle) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  return SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition)
             ? 0
             : GetLastError();
}

DWORD rename_by_handle(HANDLE handle, const std::wstring& path) {
  std::wstring full = path;
  if (!path.starts_with(L"\\\\?\\")) {
    // The first call counts the terminating null, the second does not: for C:\a\b.txt `needed` is
    // 11 and `got` is 10. A `got` of `needed` or more means that the full path grew between the
    // calls.
    const DWORD needed = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (needed == 0) return GetLastError();
    full.assign(needed, L'\0');
    const DWORD got = GetFullPathNameW(path.c_str(), needed, full.data(), nullptr);
    if (got == 0 || got >= needed) return got == 0 ? GetLastError() : ERROR_BUFFER_OVERFLOW;
    full.resize(got);
  }
  // FILE_RENAME_INFO ends in the name; the system reads it up to its terminating null.
  const std::size_t bytes = sizeof(FILE_RENAME_INFO) + (full.size() + 1) * sizeof(wchar_t);
  std::vector<unsigned char> block(bytes, 0);
  FILE_RENAME_INFO rename{};
  rename.ReplaceIfExists = FALSE;
  rename.RootDirectory = nullptr;
  // Counted in bytes without the null: 10 characters give 20.
  rename.FileNameLength = static_cast<DWORD>(full.size() * sizeof(wchar_t));
  std::memcpy(block.data(), &rename, sizeof rename);
  std::memcpy(block.data() + offsetof(FILE_RENAME_INFO, FileName), full.c_str(),
              (full.size() + 1) * sizeof(wchar_t));
  return SetFileInformationByHandle(handle, FileRenameInfo, block.data(), static_cast<DWORD>(bytes))
             ? 0
             : GetLastError();
}

IoResult HeldFile::read(std::span<char> into, std::size_t& got) {
  got = 0;
  DWORD n = 0;
  // Capped at 256 MiB so that the count fits a DWORD; a larger request is read in part, and the
  // caller goes by `got`.
  const DWORD want = into.size() > 0x10000000 ? 0x10000000 : static_cast<DWORD>(into.size());
  if (!ReadFile(handle_, into.data(), want, &n, nullptr)) return from_windows(GetLastError());
  got = n;
  return 0;
}

IoResult HeldFile::write(std::string_view bytes) {
  (void)bytes;
  return ioerror::kAccessDenied;
}

IoResult HeldFile::seek(std::uint32_t position) {
  LARGE_INTEGER at;
  // Widened to 64 bits, so a position of 2 GiB or more does not turn negative.
  at.QuadPart = position;
  return SetFilePointerEx(handle_, at, nullptr, FILE_BEGIN) ? 0 : from_windows(GetLastError());
}

IoResult HeldFile::truncate(std::uint64_t size) noexcept {
  (void)size;
  return ioerror::kAccessDenied;
}

IoResult HeldFile::close() {
  // The member is cleared before the handle is closed, so a second close returns 0 and the
  // destructor does not close it again.
  const HANDLE handle = std::exchange(handle_, INVALID_HANDLE_VALUE);
  if (handle == INVALID_HANDLE_VALUE) return 0;
  return CloseHandle(handle) ? 0 : from_windows(GetLastError());
}

bool HeldFile::identity(FileIdentity& id) const {
  id = info_.identity;
  return true;
}

bool HeldFile::state(FileState& state, std::int64_t& now_ns) const {
  // Passing the serial number known from the opening spares file_state its volume query; size and
  // times are asked anew.
  std::optional<DWORD> serial = static_cast<DWORD>(info_.identity.device);
  return file_state(handle_, serial, state, now_ns);
}

}  // namespace platform::win32
