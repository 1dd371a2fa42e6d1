// What the parts of the Windows layer share among themselves: the fault handler, standard
// error, and the names in the code pages of the system's interfaces, each in a file of its own.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace platform::win32 {

// Reports an unhandled exception (an access violation, a division by zero, a stack overflow) as
// a fatal stop and ends the process.
void install_fault_handler();

// Writes one line to standard error; false when it could not, all of it.
bool write_standard_error(std::string_view line) noexcept;

// `name` from the ANSI code page as UTF-16, for the wide file calls.
std::wstring wide_name(const std::string& name);

// `name` in the ANSI code page (as FindFirstFileA gives it) converted exactly to the OEM code
// page, in which cmd reads a batch; false when a byte is no ANSI character or a character has
// no OEM byte of its own (no best fit: a near letter would name another file).
bool oem_name(std::string_view name, std::string& out);

}  // namespace platform::win32
