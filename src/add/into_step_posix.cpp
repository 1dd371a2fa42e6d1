#include "add/into_step.h"

#ifdef QUERNIX_TEST_HOOKS
#include <csignal>
#include <cstdlib>
#include <string>
#endif

namespace add {

#ifdef QUERNIX_TEST_HOOKS
void into_step() {
  static int reached = 0;  // the one count of the test hook
  const char* const wanted = std::getenv("QUERNIX_ADD_INTO_KILL_AT");
  if (wanted != nullptr && ++reached == std::atoi(wanted)) std::raise(SIGKILL);
}
#else
void into_step() {}
#endif

}  // namespace add
