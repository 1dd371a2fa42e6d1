// The platform layer on Windows: a 32-bit console program.
//
// Sharing modes do what they say here. The read-only attribute is checked by the program
// itself before any open with write access, since Wine, run as root, would still open such a
// file for writing (and truncate it).
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "core/cmdline.h"
#include "platform/ioerror.h"
#include "platform/platform.h"
#include "system/win32/win32_layer.h"

namespace platform {
namespace {

using win32::from_windows;
using win32::oem_name;
using win32::wide_name;

class HandleFile final : public File {
 public:
  // ConsoleInput::ToAnsi: bytes typed at a console whose code page differs from the ANSI code
  // page are converted to the ANSI code page, in which names and the catalogue are held.
  enum class ConsoleInput { AsIs, ToAnsi };
  // ConsoleOutput::Characters: the file is a console, handed UTF-8, which it is written as
  // characters.
  enum class ConsoleOutput { Bytes, Characters };
  HandleFile(HANDLE handle, Handle ownership, ConsoleInput input = ConsoleInput::AsIs,
             ConsoleOutput output = ConsoleOutput::Bytes)
      : handle_(handle),
        owned_(ownership == Handle::Owned),
        convert_(input == ConsoleInput::ToAnsi),
        characters_(output == ConsoleOutput::Characters) {}
  HandleFile(const HandleFile&) = delete;
  HandleFile& operator=(const HandleFile&) = delete;
  ~HandleFile() override {
    if (owned_ && handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }

  IoResult read(std::span<char> into, std::size_t& got) override {
    got = 0;
    DWORD n = 0;
    const DWORD want = into.size() > 0x10000000 ? 0x10000000 : static_cast<DWORD>(into.size());
    if (!ReadFile(handle_, into.data(), want, &n, nullptr)) {
      const DWORD error = GetLastError();
      // A pipe whose writer has gone ends the data like an end of file.
      return error == ERROR_BROKEN_PIPE ? 0 : from_windows(error);
    }
    got = n;
    if (convert_ && got > 0) got = to_ansi(into, got);
    return 0;
  }

  IoResult write(std::string_view bytes) override {
    if (bytes.empty()) return 0;
    if (characters_) return win32::write_console(handle_, bytes) ? 0 : ioerror::kWriteFailure;
    DWORD n = 0;
    const bool ok = WriteFile(handle_, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
    return ok && n == bytes.size() ? 0 : ioerror::kWriteFailure;
  }

  IoResult seek(std::uint32_t position) override {
    if (SetFilePointer(handle_, static_cast<LONG>(position), nullptr, FILE_BEGIN) ==
            INVALID_SET_FILE_POINTER &&
        GetLastError() != NO_ERROR) {
      return from_windows(GetLastError());
    }
    return 0;
  }

  bool rereadable() const override { return GetFileType(handle_) == FILE_TYPE_DISK; }

  // The serial number of the volume the file is known to lie on, so that it is never asked.
  void on_volume(DWORD serial) { serial_ = serial; }

  bool state(FileState& state, std::int64_t& now_ns) const override {
    return win32::file_state(handle_, serial_, state, now_ns);
  }

  IoResult truncate(std::uint64_t size) noexcept override {
    LARGE_INTEGER end;
    end.QuadPart = static_cast<LONGLONG>(size);
    if (!SetFilePointerEx(handle_, end, nullptr, FILE_BEGIN) || !SetEndOfFile(handle_)) {
      return from_windows(GetLastError());
    }
    return 0;
  }

  IoResult close() override {
    if (!owned_) return 0;  // a standard handle stays open for the process
    const HANDLE handle = std::exchange(handle_, INVALID_HANDLE_VALUE);
    return CloseHandle(handle) ? 0 : from_windows(GetLastError());
  }

 private:
  // Converts the `got` bytes at the start of `buffer` in place; a single-byte result is never
  // longer than the console's bytes.
  std::size_t to_ansi(std::span<char> buffer, std::size_t got) {
    const UINT console = GetConsoleCP();
    const UINT ansi = GetACP();
    if (console == 0 || console == ansi) return got;
    std::wstring wide(got, L'\0');
    const int w = MultiByteToWideChar(console, 0, buffer.data(), static_cast<int>(got), wide.data(),
                                      static_cast<int>(wide.size()));
    if (w <= 0) return got;
    std::string ansi_bytes(static_cast<std::size_t>(w) * 2, '\0');
    const int a = WideCharToMultiByte(ansi, 0, wide.data(), w, ansi_bytes.data(),
                                      static_cast<int>(ansi_bytes.size()), nullptr, nullptr);
    if (a <= 0 || static_cast<std::size_t>(a) > buffer.size()) return got;
    std::memcpy(buffer.data(), ansi_bytes.data(), static_cast<std::size_t>(a));
    return static_cast<std::size_t>(a);
  }

  HANDLE handle_;
  bool owned_;
  bool convert_;
  bool characters_;
  mutable std::optional<DWORD> serial_;  // of the handle's volume, once asked
};

using win32::is_console;

HandleFile::ConsoleOutput output_to(HANDLE handle) {
  return is_console(handle) ? HandleFile::ConsoleOutput::Characters
                            : HandleFile::ConsoleOutput::Bytes;
}

class Win32System final : public System {
 public:
  Win32System()
      : arguments_(core::cmdline::arguments(core::cmdline::split(GetCommandLineA()))),
        error_console_(is_console(GetStdHandle(STD_ERROR_HANDLE))),
        stdin_(GetStdHandle(STD_INPUT_HANDLE), Handle::Borrowed,
               is_console(GetStdHandle(STD_INPUT_HANDLE)) ? HandleFile::ConsoleInput::ToAnsi
                                                          : HandleFile::ConsoleInput::AsIs),
        stdout_(GetStdHandle(STD_OUTPUT_HANDLE), Handle::Borrowed, HandleFile::ConsoleInput::AsIs,
                output_to(GetStdHandle(STD_OUTPUT_HANDLE))),
        output_console_(is_console(GetStdHandle(STD_OUTPUT_HANDLE))) {}

  std::vector<std::string> arguments() override { return arguments_.words; }
  std::vector<std::size_t> cut_arguments() override { return arguments_.cut; }
  File& standard_input() override { return stdin_; }
  File& standard_output() override { return stdout_; }

  IoResult open(const std::string& name, OpenFor role, std::unique_ptr<File>& file) override {
    file.reset();
    const std::wstring wide = wide_name(name);
    const bool batch = role == OpenFor::Batch;
    if (role != OpenFor::Catalogue) {
      const DWORD attributes = GetFileAttributesW(wide.c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        return ioerror::kAccessDenied;
      }
    }
    const DWORD desired = role == OpenFor::Catalogue ? GENERIC_READ
                          : batch                    ? GENERIC_WRITE
                                                     : GENERIC_READ | GENERIC_WRITE;
    // The batch is opened as it is (a reparse point is not followed) and emptied only once it
    // is known to be no link: through a link, emptying it would empty another file.
    const DWORD how = batch ? OPEN_ALWAYS : OPEN_EXISTING;
    const DWORD flags = FILE_ATTRIBUTE_NORMAL | (batch ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
    const HANDLE handle =
        CreateFileW(wide.c_str(), desired, FILE_SHARE_READ, nullptr, how, flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return from_windows(GetLastError());
    auto opened = std::make_unique<HandleFile>(handle, Handle::Owned);
    if (role == OpenFor::Catalogue && win32::in_current_folder(name, wide)) {
      if (!folder_serial_) folder_serial_ = win32::current_folder_serial();
      if (*folder_serial_) opened->on_volume(**folder_serial_);
    }
    if (batch) {
      BY_HANDLE_FILE_INFORMATION info;
      if (!GetFileInformationByHandle(handle, &info)) return from_windows(GetLastError());
      // Hidden and system files: what CREATE_ALWAYS refuses, refused here as well.
      constexpr DWORD kRefused =
          FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
      if ((info.dwFileAttributes & kRefused) != 0 || info.nNumberOfLinks > 1 ||
          GetFileType(handle) != FILE_TYPE_DISK) {
        return ioerror::kAccessDenied;
      }
      if (!SetEndOfFile(handle)) return from_windows(GetLastError());
    }
    // A candidate must be a file on disk: a device name (NUL, COM1) or a pipe is no image.
    if (role == OpenFor::Candidate && GetFileType(handle) != FILE_TYPE_DISK) {
      return ioerror::kAccessDenied;
    }
    file = std::move(opened);
    return 0;
  }

  std::uint16_t find_first(const std::string& pattern, std::int32_t attributes,
                           SEARCHREC& rec) override {
    find_close(rec);
    return win32::find_first(pattern, attributes, rec);
  }

  bool batch_name(std::string_view name, std::string& out) override {
    const bool ascii = std::all_of(name.begin(), name.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) {
      out.assign(name);
      return true;
    }
    return oem_name(name, out);
  }

  // A console's line is UTF-8, as error_shows() tells the program.
  bool write_error_line(std::string_view line) noexcept override {
    return error_console_ ? win32::write_console(GetStdHandle(STD_ERROR_HANDLE), line)
                          : win32::write_standard_error(line);
  }
  bool error_is_terminal() const noexcept override { return error_console_; }
  Shows output_shows() const noexcept override {
    return output_console_ ? Shows::Characters : Shows::Bytes;
  }
  Shows error_shows() const noexcept override {
    return error_console_ ? Shows::Characters : Shows::Bytes;
  }
  std::string ansi_as_utf8(std::string_view bytes) override { return win32::ansi_as_utf8(bytes); }

 private:
  core::cmdline::Arguments arguments_;
  bool error_console_;
  // The volume serial number of the current folder, asked at the first open of the catalogue
  // (none when it could not be told).
  std::optional<std::optional<DWORD>> folder_serial_;
  HandleFile stdin_;
  HandleFile stdout_;
  bool output_console_;
};

}  // namespace

std::unique_ptr<System> win32::make_system() { return std::make_unique<Win32System>(); }

std::unique_ptr<System> open_system(int, char**) {
  win32::install_fault_handler();
  // No message boxes for a failed device or a missing medium: the failure is the program's.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  return std::make_unique<Win32System>();
}

}  // namespace platform
