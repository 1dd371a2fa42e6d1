// A file written whole on Windows: a new file in the same folder, written, flushed, and moved
// over the target in one step (MoveFileExW with MOVEFILE_REPLACE_EXISTING).
#include <windows.h>

#include <string>
#include <utility>

#include "platform/whole_file.h"
#include "system/win32/win32_layer.h"

namespace platform {
namespace {

// The folder part of `path`, with its separator; empty for a bare name.
std::string folder_of(const std::string& path) {
  // `out\a.txt` gives `out\` and `D:a.txt` gives `D:`, so a name can be appended directly and
  // lands in the target's own folder. That keeps both on one volume, where the move is a rename.
  const std::size_t end = path.find_last_of("\\/:");
  return end == std::string::npos ? std::string() : path.substr(0, end + 1);
}

// Closes the handle it holds when it goes.
class HandleGuard {
 public:
  explicit HandleGuard(HANDLE handle) : handle_(handle) {}
  HandleGuard(const HandleGuard&) = delete;
  HandleGuard& operator=(const HandleGuard&) = delete;
  ~HandleGuard() { close(); }
  HANDLE get() const { return handle_; }
  // True also when nothing is left to close, so the destructor can follow an explicit close
  // without closing twice.
  bool close() {
    if (handle_ == INVALID_HANDLE_VALUE) return true;
    return CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE)) != 0;
  }

 private:
  HANDLE handle_;
};

bool write_bytes(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD chunk = bytes.size() > (1U << 20) ? (1U << 20) : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    // A write that succeeds with no bytes counts as a failure; otherwise the loop would never end.
    // Short writes are continued from where they stopped.
    if (WriteFile(handle, bytes.data(), chunk, &written, nullptr) == 0 || written == 0) {
      return false;
    }
    bytes.remove_prefix(written);
  }
  return true;
}

}  // namespace

bool write_whole_file(const std::string& path, std::string_view bytes, std::string& reason) {
  std::wstring temporary;
  HANDLE handle = INVALID_HANDLE_VALUE;
  DWORD error = 0;
  // CREATE_NEW never opens an existing file, so a name already taken moves on to the next number,
  // up to 100 tries. Any other error ends the loop at once.
  for (int attempt = 0; attempt < 100 && handle == INVALID_HANDLE_VALUE; ++attempt) {
    temporary = win32::system_path(folder_of(path) + ".quernix-report-" +
                                   std::to_string(GetCurrentProcessId()) + "-" +
                                   std::to_string(attempt) + ".tmp");
    handle = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    error = handle == INVALID_HANDLE_VALUE ? GetLastError() : 0;
    if (error != 0 && error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
  }
  if (handle == INVALID_HANDLE_VALUE) {
    reason = win32::system_words(error);
    return false;
  }
  HandleGuard guard(handle);
  // From here on `error` is 0 only while every step has succeeded, and each step runs only then.
  // The data is flushed before the move, so the target's name never passes to unwritten contents.
  if (!write_bytes(handle, bytes) || FlushFileBuffers(handle) == 0) error = GetLastError();
  // The file was opened with no sharing, so it must be closed before it can be moved; the same
  // holds for the deletion below.
  if (error == 0 && !guard.close()) error = GetLastError();
  if (error == 0 && MoveFileExW(temporary.c_str(), win32::system_path(path).c_str(),
                                MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) == 0) {
    error = GetLastError();
  }
  // On failure the temporary file is removed. The code is kept in `error`, since closing and
  // deleting may change the last error.
  if (error != 0) {
    guard.close();
    DeleteFileW(temporary.c_str());
    reason = win32::system_words(error);
    return false;
  }
  return true;
}

}  // namespace platform
