// What the parts of the POSIX layer share among themselves: the error table, the file lock,
// the fault handlers and the standard-stream placeholders, each in a file of its own.
#pragma once

#include "platform.h"

namespace platform::posix {

// The I/O error number of an errno value (ioerror.h has the numbers).
IoResult from_errno(int error) noexcept;

// Locks the whole file (F_RDLCK or F_WRLCK) for as long as this descriptor is open: an
// open-file-description lock, so that it also stands against other descriptors of this process.
// A conflicting lock is the access denied error; where the file system has no such locks the
// file is used unlocked.
IoResult lock_whole(int fd, short type) noexcept;

// Reports a fault (a bad address, a division by zero, a stack overflow) as a fatal stop and ends
// the process; a write to a closed pipe or beyond the file-size limit fails as a write instead.
// `person_reads_errors`: standard error is a terminal, asked now, as the handler cannot ask.
void install_fault_handlers(bool person_reads_errors);

// Gives every standard stream that the program was started without a placeholder on which each
// use fails, so that the first file the program opens never becomes one.
void hold_standard_descriptors();

}  // namespace platform::posix
