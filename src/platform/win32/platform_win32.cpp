// The platform layer on Windows: a 32-bit console program.
//
// Sharing modes do what they say here. The read-only attribute is checked by the program
// itself before any open with write access, since Wine, run as root, would still open such a
// file for writing (and truncate it).
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "cmdline.h"
#include "fatal.h"
#include "ioerror.h"
#include "platform.h"

extern "C" IMAGE_DOS_HEADER __ImageBase;  // NOLINT(bugprone-reserved-identifier): load base

namespace platform {
namespace {

IoResult from_windows(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
      return ioerror::kFileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_FILENAME_EXCED_RANGE:
      return ioerror::kPathNotFound;
    case ERROR_TOO_MANY_OPEN_FILES:
      return ioerror::kTooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_DIR_NOT_EMPTY:
    case ERROR_ALREADY_EXISTS:
      return ioerror::kAccessDenied;
    case ERROR_INVALID_HANDLE:
      return ioerror::kInvalidHandle;
    case ERROR_DISK_FULL:
      return ioerror::kWriteFailure;
    default:
      break;
  }
  if (code >= ERROR_WRITE_PROTECT && code <= ERROR_GEN_FAILURE) {
    return static_cast<IoResult>(code + ioerror::kDeviceFailureOffset);
  }
  // Any other code is its own number, as long as it is one.
  return code != 0 && code <= 0xFFFF ? static_cast<IoResult>(code) : ioerror::kGeneralFailure;
}

class HandleFile final : public File {
 public:
  // ConsoleInput::ToAnsi: bytes typed at a console whose code page differs from the ANSI code
  // page are converted to the ANSI code page, in which names and the catalogue are held.
  enum class ConsoleInput { AsIs, ToAnsi };
  HandleFile(HANDLE handle, Handle ownership, ConsoleInput input = ConsoleInput::AsIs)
      : handle_(handle),
        owned_(ownership == Handle::Owned),
        convert_(input == ConsoleInput::ToAnsi) {}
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
};

std::wstring wide_name(const std::string& name) {
  if (name.empty()) return {};
  const int n =
      MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n > 0 ? n : 0), L'\0');
  if (n > 0) {
    MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()), wide.data(), n);
  }
  return wide;
}

// `name` in the ANSI code page (as FindFirstFileA gives it) converted exactly to the OEM code
// page, in which cmd reads a batch; false when a byte is no ANSI character or a character has
// no OEM byte of its own (no best fit: a near letter would name another file).
bool oem_name(std::string_view name, std::string& out) {
  out.clear();
  if (name.empty()) return true;
  const int size = static_cast<int>(name.size());
  std::wstring wide(name.size(), L'\0');  // never more characters than bytes
  const int w = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, name.data(), size, wide.data(),
                                    static_cast<int>(wide.size()));
  if (w <= 0) return false;
  out.resize(static_cast<std::size_t>(w) * 2);
  BOOL used_default = FALSE;
  const int n = WideCharToMultiByte(CP_OEMCP, WC_NO_BEST_FIT_CHARS, wide.data(), w, out.data(),
                                    static_cast<int>(out.size()), nullptr, &used_default);
  if (n <= 0 || used_default) return false;
  out.resize(static_cast<std::size_t>(n));
  return true;
}

bool is_console(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
         GetFileType(handle) == FILE_TYPE_CHAR && GetConsoleMode(handle, &mode);
}

bool write_stderr_line(void* context, std::string_view line) noexcept {
  (void)context;
  const HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
  DWORD n = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
         WriteFile(handle, line.data(), static_cast<DWORD>(line.size()), &n, nullptr) &&
         n == line.size();
}

LONG WINAPI on_fault(EXCEPTION_POINTERS* info) {
  std::uint16_t number = ioerror::kAccessViolation;
  switch (info->ExceptionRecord->ExceptionCode) {
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_FLT_DIVIDE_BY_ZERO:
      number = ioerror::kDivisionByZero;
      break;
    case EXCEPTION_STACK_OVERFLOW:
      number = ioerror::kStackOverflow;
      break;
    default:
      break;
  }
  write_report(fault_stop(number, info->ExceptionRecord->ExceptionAddress), ErrorReader::Program,
               write_stderr_line, nullptr);
  run_fault_hook();
  ExitProcess(number);
}

// The date and time of a FILETIME as a packed DOS value in local time.
std::int32_t dos_time(const FILETIME& utc) {
  FILETIME local;
  WORD date = 0;
  WORD time = 0;
  if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToDosDateTime(&local, &date, &time)) {
    return 0;
  }
  return static_cast<std::int32_t>((static_cast<std::uint32_t>(date) << 16) | time);
}

class FindSearch final : public Search {
 public:
  FindSearch(HANDLE handle, std::int32_t exclude) : handle_(handle), exclude_(exclude) {}
  FindSearch(const FindSearch&) = delete;
  FindSearch& operator=(const FindSearch&) = delete;
  ~FindSearch() override { FindClose(handle_); }

  WIN32_FIND_DATAA WINFINDDATA = {};

  // Delivers the current entry unless its attributes exclude it, then moves on as needed.
  std::uint16_t deliver(SEARCHREC& rec) {
    while ((static_cast<std::int32_t>(WINFINDDATA.dwFileAttributes) & exclude_) != 0) {
      if (!FindNextFileA(handle_, &WINFINDDATA)) return status(GetLastError());
    }
    rec.TIME = dos_time(WINFINDDATA.ftLastWriteTime);
    rec.SIZE = static_cast<std::int32_t>(WINFINDDATA.nFileSizeLow);
    rec.ATTR = static_cast<std::int32_t>(WINFINDDATA.dwFileAttributes);
    rec.NAME = WINFINDDATA.cFileName;
    return 0;
  }

  std::uint16_t next(SEARCHREC& rec) override {
    if (!FindNextFileA(handle_, &WINFINDDATA)) return status(GetLastError());
    return deliver(rec);
  }

  // The end of the list, nothing to search (no match at all, no such folder, a file used as a
  // folder, a malformed pattern), or a failure of the search as its I/O error number.
  static std::uint16_t status(DWORD code) {
    switch (code) {
      case ERROR_NO_MORE_FILES:
      case ERROR_FILE_NOT_FOUND:
        return ioerror::kSearchNoMoreFiles;
      case ERROR_PATH_NOT_FOUND:
      case ERROR_INVALID_NAME:
      case ERROR_DIRECTORY:
        return ioerror::kSearchPathNotFound;
      case ERROR_INVALID_PARAMETER:
        return ioerror::kSearchInvalidPattern;
      default:
        return from_windows(code);
    }
  }

 private:
  HANDLE handle_;
  std::int32_t exclude_;
};

class Win32System final : public System {
 public:
  Win32System()
      : arguments_(cmdline::arguments(cmdline::split(GetCommandLineA()))),
        error_console_(is_console(GetStdHandle(STD_ERROR_HANDLE))),
        stdin_(GetStdHandle(STD_INPUT_HANDLE), Handle::Borrowed,
               is_console(GetStdHandle(STD_INPUT_HANDLE)) ? HandleFile::ConsoleInput::ToAnsi
                                                          : HandleFile::ConsoleInput::AsIs),
        stdout_(GetStdHandle(STD_OUTPUT_HANDLE), Handle::Borrowed) {}

  std::vector<std::string> arguments() override { return arguments_; }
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
    rec.EXCLUDEATTR = ~attributes & (kAttrHidden | kAttrSystem | kAttrVolumeId | kAttrDirectory);
    WIN32_FIND_DATAA data = {};
    const HANDLE handle = FindFirstFileA(pattern.c_str(), &data);
    if (handle == INVALID_HANDLE_VALUE) return FindSearch::status(GetLastError());
    auto search = std::make_unique<FindSearch>(handle, rec.EXCLUDEATTR);
    search->WINFINDDATA = data;
    FindSearch& running = *search;
    rec.FINDHANDLE = std::move(search);
    return running.deliver(rec);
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

  bool write_error_line(std::string_view line) noexcept override {
    return write_stderr_line(nullptr, line);
  }
  bool error_is_terminal() const noexcept override { return error_console_; }

 private:
  std::vector<std::string> arguments_;
  bool error_console_;
  HandleFile stdin_;
  HandleFile stdout_;
};

}  // namespace

std::unique_ptr<System> open_system(int, char**) {
  SetUnhandledExceptionFilter(on_fault);
  // No message boxes for a failed device or a missing medium: the failure is the program's.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  return std::make_unique<Win32System>();
}

std::uintptr_t load_base() noexcept { return reinterpret_cast<std::uintptr_t>(&__ImageBase); }

bool is_program_code(const void* address) noexcept {
  const auto base = reinterpret_cast<std::uintptr_t>(&__ImageBase);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(
      base + static_cast<std::uintptr_t>(__ImageBase.e_lfanew));
  const std::uintptr_t begin = base + nt->OptionalHeader.BaseOfCode;
  const std::uintptr_t end = begin + nt->OptionalHeader.SizeOfCode;
  const auto a = reinterpret_cast<std::uintptr_t>(address);
  return a >= begin && a < end;
}

}  // namespace platform
