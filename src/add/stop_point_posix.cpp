/*
 * Raises SIGSTOP, which no signal mask holds back, at the step asked for.
 */
#include <csignal>

#include "add/stop_point.h"

namespace add {

void stop_point(Step step) {
  if (stop_asked(step)) std::raise(SIGSTOP);
}

}  // namespace add
