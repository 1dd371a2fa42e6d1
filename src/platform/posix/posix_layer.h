// What the parts of the POSIX layer share among themselves: the error table, the fault
// handlers and the standard-stream placeholders, each in a file of its own.
#pragma once

#include "platform.h"

namespace platform::posix {

// The I/O error number of an errno value (ioerror.h has the numbers).
IoResult from_errno(int error) noexcept;

// Reports a fault (a bad address, a division by zero, a stack overflow) as a fatal stop and ends
// the process; a write to a closed pipe or beyond the file-size limit fails as a write instead.
// `person_reads_errors`: standard error is a terminal, asked now, as the handler cannot ask.
void install_fault_handlers(bool person_reads_errors);

// Gives every standard stream that the program was started without a placeholder on which each
// use fails, so that the first file the program opens never becomes one.
void hold_standard_descriptors();

}  // namespace platform::posix
