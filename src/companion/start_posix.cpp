#include <signal.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdlib>
#include <string_view>

#include "companion/exit_status.h"
#include "companion/fault_line.h"
#include "companion/start.h"
#include "system/posix/platform_posix.h"

namespace companion {
namespace {

struct Fault {
  int signal;
  std::string_view what;  // as strsignal words it, but in the house's lower case
};
constexpr std::array<Fault, 4> kFaults = {{{SIGSEGV, "segmentation fault"},
                                           {SIGBUS, "bus error"},
                                           {SIGFPE, "floating point exception"},
                                           {SIGILL, "illegal instruction"}}};

std::array<FaultLine, kFaults.size()> fault_lines;

// Async-signal-safe: a write of storage formed before, and _exit.
void on_fault(int signal) {
  for (std::size_t i = 0; i < kFaults.size(); ++i) {
    if (kFaults[i].signal == signal) {
      (void)platform::posix::write_all(STDERR_FILENO, fault_lines[i].text());
    }
  }
  ::_exit(code(ExitStatus::InternalFault));
}

#ifdef QUERNIX_TEST_HOOKS
// Test builds only: QUERNIX_TEST_FAULT names a signal the program raises as soon as it has
// started, so that the end-to-end suite sees each fault reported.
void fault_on_request() {
  const char* const asked = std::getenv("QUERNIX_TEST_FAULT");
  if (asked == nullptr) return;
  const std::string_view name(asked);
  for (const auto& [signal, what] : kFaults) {
    if (name == what) ::raise(signal);
  }
}
#endif

}  // namespace

void start(std::string_view program) {
  platform::posix::hold_standard_descriptors();
  for (std::size_t i = 0; i < kFaults.size(); ++i) fault_lines[i].form(program, kFaults[i].what);
  // A stack overflow is reported too: the handler runs on a stack of its own.
  static std::array<char, std::size_t{64} * 1024> alternate_stack;
  stack_t stack = {};
  stack.ss_sp = alternate_stack.data();
  stack.ss_size = alternate_stack.size();
  ::sigaltstack(&stack, nullptr);
  struct sigaction action = {};
  action.sa_handler = on_fault;
  action.sa_flags = static_cast<int>(SA_ONSTACK | SA_RESETHAND);
  sigemptyset(&action.sa_mask);
  for (const Fault& fault : kFaults) ::sigaction(fault.signal, &action, nullptr);
#ifdef QUERNIX_TEST_HOOKS
  fault_on_request();
#endif
}

}  // namespace companion
