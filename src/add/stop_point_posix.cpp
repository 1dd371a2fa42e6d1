#include "add/stop_point.h"

#ifdef QUERNIX_TEST_HOOKS
#include <csignal>
#include <cstdlib>
#endif

namespace add {

#ifdef QUERNIX_TEST_HOOKS
namespace {

std::string_view name_of(Step step) {
  switch (step) {
    case Step::Unnamed:
      return "unnamed";
    case Step::Locked:
      return "locked";
    case Step::Noted:
      return "noted";
    case Step::Hidden:
      return "hidden";
    case Step::Appended:
      return "appended";
  }
  return {};
}

}  // namespace

void stop_point(Step step) {
  const char* const wanted = std::getenv("QUERNIX_ADD_STOP_AT");
  if (wanted != nullptr && name_of(step) == wanted) std::raise(SIGSTOP);
}
#else
void stop_point(Step /*step*/) {}
#endif

}  // namespace add
