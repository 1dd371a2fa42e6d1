// Windows has no SIGKILL to send oneself: the Nth point ends the program there as if it were
// killed (TerminateProcess, status kKilledHere), as stop_point does.
#include <windows.h>

#include "add/into_step.h"
#include "add/stop_point.h"

#ifdef QUERNIX_TEST_HOOKS
#include <cstdlib>
#endif

namespace add {

#ifdef QUERNIX_TEST_HOOKS
void into_step() {
  static int reached = 0;  // the one count of the test hook
  const char* const wanted = std::getenv("QUERNIX_ADD_INTO_KILL_AT");
  if (wanted != nullptr && ++reached == std::atoi(wanted)) {
    TerminateProcess(GetCurrentProcess(), kKilledHere);
  }
}
#else
void into_step() {}
#endif

}  // namespace add
