#include "add/stop_point.h"

#ifdef QUERNIX_TEST_HOOKS
#include <windows.h>

#include <cstdlib>
#endif

namespace add {

#ifdef QUERNIX_TEST_HOOKS
void stop_point(Step step) {
  const char* const wanted = std::getenv("QUERNIX_ADD_STOP_AT");
  if (wanted != nullptr && kStepNames.at(static_cast<std::size_t>(step)) == wanted) {
    TerminateProcess(GetCurrentProcess(), kKilledHere);
  }
}
#else
void stop_point(Step /*step*/) {}
#endif

}  // namespace add
