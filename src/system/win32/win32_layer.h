// What the parts of the Windows layer share among themselves: the error table, the directory
// search, the fault handler and standard error, and the names in the code pages of the
// system's interfaces, each in a file of its own.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "platform/walk.h"

namespace platform::win32 {

// The I/O error number of a system error code (ioerror.h has the numbers).
IoResult from_windows(DWORD code);

// Starts the directory search for `pattern`, delivering its first entry into `rec`: 0, or the
// search status that ends it.
std::uint16_t find_first(const std::string& pattern, std::int32_t attributes, SEARCHREC& rec);

// Reports an unhandled exception (an access violation, a division by zero, a stack overflow) as
// a fatal stop and ends the process.
void install_fault_handler();

// Writes one line to standard error; false when it could not, all of it.
bool write_standard_error(std::string_view line) noexcept;

// `name` from the ANSI code page as UTF-16, for the wide file calls.
std::wstring wide_name(const std::string& name);

// A wide name (as FindFirstFileW gives it) in the ANSI code page: true when it turns into ANSI
// and back unchanged; else `ansi` holds `?` for each character that has no ANSI byte of its
// own (no best fit: a near letter would name another file).
bool ansi_name(std::wstring_view wide, std::string& ansi);

// UTF-16 as UTF-8, and back; a lone surrogate or a malformed byte becomes U+FFFD.
std::string utf8_of(std::wstring_view wide);
std::wstring wide_of_utf8(std::string_view utf8);

// Text of the ANSI code page as UTF-8.
std::string ansi_as_utf8(std::string_view ansi);

// Writes UTF-8 `text` to a console as its characters (WriteConsoleW); false when the console
// takes no more.
bool write_console(HANDLE console, std::string_view text) noexcept;

// The handle is a console (not a file, pipe or other device): GetConsoleMode answers for it.
bool is_console(HANDLE handle) noexcept;

// `name` in the ANSI code page (as the directory search gives it) converted exactly to the OEM
// code page, in which cmd reads a batch; false when a byte is no ANSI character or a character has
// no OEM byte of its own (no best fit: a near letter would name another file).
bool oem_name(std::string_view name, std::string& out);

// Text of the OEM code page (a name of the delete batch) as UTF-8; false when a byte is no
// character of that code page.
bool oem_as_utf8(std::string_view oem, std::string& utf8);

// The running process's System without the scan's fault handler: for a companion program, whose
// faults its frame reports.
std::unique_ptr<System> make_system();

// UTF-16 to UTF-8, an unpaired surrogate written as its own three bytes, and back: every name
// the system gives survives the round trip (the collection walk's names).
std::string narrow(std::wstring_view wide);
std::wstring widen(std::string_view text);

// A path of the collection walk (UTF-8) as the system's calls take it: as given while its full
// path is short enough for the plain calls, else in its `\\?\` form (`\\?\UNC\` for a
// share), which reaches paths of up to 32767 characters. The one rule for every path a companion
// hands the system.
std::wstring system_path(const std::string& path);

// The system's words for an error code, in UTF-8, without the line end.
std::string system_words(DWORD error);

// The directory search of a companion's pattern (Walk::search).
bool search_pattern(const std::string& pattern, std::vector<std::string>& names, PathLook& failure);

// Which file on disk `handle` is, its size and times, and the system clock that stamps them;
// false for anything but a file on disk. The volume's serial number is asked only while
// `serial` holds none, and kept there: it cannot change while the handle is open.
bool file_state(HANDLE handle, std::optional<DWORD>& serial, FileState& state,
                std::int64_t& now_ns);

// Whether `name` (`wide` in UTF-16) is a file of the current folder itself, not reached
// through a link: such a file lies on the folder's volume, and the current folder of a running
// program can be neither removed nor renamed on Windows, so its volume is that of every file
// opened by that name during the run.
bool in_current_folder(std::string_view name, const std::wstring& wide);
// The volume serial number of the current folder; none when it cannot be told.
std::optional<DWORD> current_folder_serial();

}  // namespace platform::win32
