#include <windows.h>

#include "platform/console.h"

namespace platform {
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

class Win32Console final : public Console {
 public:
  Win32Console()
      : out_(GetStdHandle(STD_OUTPUT_HANDLE)),
        err_(GetStdHandle(STD_ERROR_HANDLE)),
        error_terminal_(GetFileType(err_) == FILE_TYPE_CHAR),
        utf8_(GetConsoleOutputCP() == CP_UTF8) {}

  bool write_out(std::string_view bytes, std::string& reason) override {
    DWORD error = 0;
    if (write_handle(out_, bytes, error)) return true;
    reason = error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE ? "the pipe is closed"
             : error == ERROR_DISK_FULL                           ? "the disk is full"
                                        : "system error " + std::to_string(error);
    return false;
  }
  bool write_err(std::string_view bytes) override {
    DWORD error = 0;
    return write_handle(err_, bytes, error);
  }
  bool error_is_terminal() const override { return error_terminal_; }
  bool utf8_locale() const override { return utf8_; }

 private:
  HANDLE out_;
  HANDLE err_;
  bool error_terminal_;
  bool utf8_;
};

}  // namespace

std::unique_ptr<Console> open_console() { return std::make_unique<Win32Console>(); }

}  // namespace platform
