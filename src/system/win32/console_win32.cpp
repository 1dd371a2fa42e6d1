// Standard output and standard error on Windows. A console is handed characters: every text is
// UTF-8 inside the programs, and WriteConsoleW shows it whatever the console's code page, where
// bytes written to it would be read in that code page (852 here, 1252 there, or UTF-8 after
// `chcp 65001`). A file or a pipe gets the bytes as they are: UTF-8 from the companions.
#include <windows.h>

#include <string>

#include "platform/console.h"
#include "system/win32/win32_layer.h"

namespace platform {
namespace win32 {

bool is_console(HANDLE handle) noexcept {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
         GetFileType(handle) == FILE_TYPE_CHAR && GetConsoleMode(handle, &mode);
}

bool write_console(HANDLE console, std::string_view text) noexcept {
  try {
    const std::wstring wide = wide_of_utf8(text);
    std::wstring_view rest = wide;
    while (!rest.empty()) {
      // Consoles have taken at most 64 KiB a call.
      const DWORD chunk = rest.size() > 0x4000 ? 0x4000 : static_cast<DWORD>(rest.size());
      DWORD written = 0;
      if (!WriteConsoleW(console, rest.data(), chunk, &written, nullptr) || written == 0) {
        return false;
      }
      rest.remove_prefix(written);
    }
    return true;
  } catch (const std::exception&) {
    return false;  // no memory for the wide text
  }
}

}  // namespace win32

namespace {

bool write_handle(HANDLE handle, std::string_view bytes, DWORD& error) {
  while (!bytes.empty()) {
    const DWORD chunk = bytes.size() > 0x100000 ? 0x100000 : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!WriteFile(handle, bytes.data(), chunk, &written, nullptr) || written == 0) {
      error = GetLastError();
      return false;
    }
    bytes.remove_prefix(written);
  }
  return true;
}

// One standard stream: a console is written its characters, anything else its bytes.
class Stream {
 public:
  explicit Stream(DWORD which)
      : handle_(GetStdHandle(which)), console_(win32::is_console(handle_)) {}

  bool write(std::string_view text, DWORD& error) const {
    if (!console_) return write_handle(handle_, text, error);
    if (win32::write_console(handle_, text)) return true;
    error = GetLastError();
    return false;
  }
  bool console() const { return console_; }
  bool character_device() const { return GetFileType(handle_) == FILE_TYPE_CHAR; }

 private:
  HANDLE handle_;
  bool console_;
};

class Win32Console final : public Console {
 public:
  Win32Console()
      : out_(STD_OUTPUT_HANDLE), err_(STD_ERROR_HANDLE), error_terminal_(err_.character_device()) {}

  bool write_out(std::string_view bytes, std::string& reason) override {
    DWORD error = 0;
    if (out_.write(bytes, error)) return true;
    reason = error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE ? "the pipe is closed"
             : error == ERROR_DISK_FULL                           ? "the disk is full"
                                        : "system error " + std::to_string(error);
    return false;
  }
  bool write_err(std::string_view bytes) override {
    DWORD error = 0;
    return err_.write(bytes, error);
  }
  bool error_is_terminal() const override { return error_terminal_; }
  // What the programs write is UTF-8 on Windows: a console is given its characters, a file or
  // a pipe the UTF-8 bytes.
  bool utf8_locale() const override { return true; }

 private:
  Stream out_;
  Stream err_;
  bool error_terminal_;
};

}  // namespace

std::unique_ptr<Console> open_console() { return std::make_unique<Win32Console>(); }

}  // namespace platform
