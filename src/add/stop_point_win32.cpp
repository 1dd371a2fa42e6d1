#include <windows.h>

#include "add/stop_point.h"

namespace add {

void stop_point(Step step) {
  if (stop_asked(step)) TerminateProcess(GetCurrentProcess(), kKilledHere);
}

}  // namespace add
