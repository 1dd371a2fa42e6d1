#include "add/into_step.h"

#include <cstdlib>

namespace add {

void into_step() {
#ifdef QUERNIX_TEST_HOOKS
  static int reached = 0;  // the one count of the test hook
  const char* const wanted = std::getenv("QUERNIX_ADD_INTO_KILL_AT");
  if (wanted != nullptr && ++reached == std::atoi(wanted)) end_as_killed();
#endif
}

}  // namespace add
