#include "add/into_step.h"
#include "add/stop_point.h"

namespace add {

void stop_point(Step step) {
  if (stop_asked(step)) end_as_killed();  // no stop that a test could continue
}

}  // namespace add
