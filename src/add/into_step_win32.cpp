#include <windows.h>

#include <cstdlib>

#include "add/into_step.h"
#include "add/stop_point.h"

namespace add {

void end_as_killed() {
  TerminateProcess(GetCurrentProcess(), kKilledHere);
  std::abort();  // TerminateProcess of the own process does not return
}

}  // namespace add
