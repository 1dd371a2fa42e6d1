#include <csignal>
#include <cstdlib>

#include "add/into_step.h"

namespace add {

void end_as_killed() {
  std::raise(SIGKILL);
  std::abort();  // SIGKILL cannot be caught: never reached
}

}  // namespace add
