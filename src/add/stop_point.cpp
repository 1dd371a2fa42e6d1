/*
 * Compares the variable's whole value, case included, with the step's name; without
 * QUERNIX_TEST_HOOKS the answer is false.
 */
#include "add/stop_point.h"

#include <cstdlib>

namespace add {

bool stop_asked(Step step) {
#ifdef QUERNIX_TEST_HOOKS
  const char* const wanted = std::getenv("QUERNIX_ADD_STOP_AT");
  return wanted != nullptr && kStepNames.at(static_cast<std::size_t>(step)) == wanted;
#else
  static_cast<void>(step);
  return false;
#endif
}

}  // namespace add
