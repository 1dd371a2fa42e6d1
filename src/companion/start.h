// How a companion program's process starts, before it reads its command line: the standard
// streams it was started without held by placeholders, so that no file it opens later becomes
// descriptor 0, 1 or 2; and a fault (SIGSEGV, SIGBUS, SIGFPE, SIGILL; on Windows an unhandled
// SEH exception) reported on standard error in one line,
// "PROGRAM: internal error: segmentation fault", ending the process with
// ExitStatus::InternalFault. None of the scan's fatal-stop report: that is quernix's own.
#pragma once

#include <string_view>

namespace companion {

// Call first in main. `program` must live as long as the process (a literal).
void start(std::string_view program);

}  // namespace companion
