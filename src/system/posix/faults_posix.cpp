// Faults on POSIX: a signal of a bad address, an arithmetic fault or an illegal instruction is
// reported as a fatal stop, through the one report of fatal.h, and ends the process.
#include <signal.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/ioerror.h"
#include "system/fatal.h"
#include "system/posix/platform_posix.h"
#include "system/posix/posix_layer.h"

namespace platform::posix {
namespace {

// Whether standard error is a terminal, asked once at the start: the fault handler cannot ask.
std::atomic<bool> error_terminal = false;
static_assert(std::atomic<bool>::is_always_lock_free);

bool write_stderr_line(void* context, std::string_view line) noexcept {
  (void)context;
  return write_all(STDERR_FILENO, line);
}

const void* fault_address(const void* uc_raw) noexcept {
  const auto* uc = static_cast<const ucontext_t*>(uc_raw);
#if defined(__x86_64__)
  return reinterpret_cast<const void*>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__i386__)
  return reinterpret_cast<const void*>(uc->uc_mcontext.gregs[REG_EIP]);
#else
  (void)uc;
  return nullptr;
#endif
}

std::uintptr_t stack_pointer(const void* uc_raw) noexcept {
  const auto* uc = static_cast<const ucontext_t*>(uc_raw);
#if defined(__x86_64__)
  return static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_RSP]);
#elif defined(__i386__)
  return static_cast<std::uintptr_t>(uc->uc_mcontext.gregs[REG_ESP]);
#else
  (void)uc;
  return 0;
#endif
}

// Only async-signal-safe calls: the report from fixed storage, the finished batch lines, _exit.
void on_fault(int signal, siginfo_t* info, void* uc) {
  std::uint16_t number = ioerror::kAccessViolation;
  if (signal == SIGFPE) {
    number = ioerror::kDivisionByZero;
  } else if (signal == SIGSEGV && info->si_code > 0) {
    // A fault just beyond the stack pointer is the stack running into its guard page.
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    const std::uintptr_t sp = stack_pointer(uc);
    constexpr std::uintptr_t kNear = std::uintptr_t{64} * 1024;
    if (sp != 0 && address + kNear >= sp && address <= sp + kNear) number = ioerror::kStackOverflow;
  }
  write_report(fault_stop(number, info->si_code > 0 ? fault_address(uc) : nullptr),
               error_terminal ? ErrorReader::Person : ErrorReader::Program, write_stderr_line,
               nullptr);
  run_fault_hook();
  ::_exit(number);
}

}  // namespace

void install_fault_handlers(bool person_reads_errors) {
  error_terminal = person_reads_errors;
  static char alternate_stack[std::size_t{64} * 1024];
  stack_t ss = {};
  ss.ss_sp = alternate_stack;
  ss.ss_size = sizeof alternate_stack;
  ::sigaltstack(&ss, nullptr);
  struct sigaction action = {};
  action.sa_sigaction = on_fault;
  action.sa_flags = static_cast<int>(SA_SIGINFO | SA_ONSTACK | SA_RESETHAND);
  sigemptyset(&action.sa_mask);
  for (const int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) ::sigaction(signal, &action, nullptr);
  // A write to a closed pipe, or beyond the file-size limit, must fail as a write (101), not
  // end the process silently.
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace platform::posix
