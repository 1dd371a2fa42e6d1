#include <windows.h>

#include <array>
#include <cstdlib>
#include <string_view>

#include "companion/exit_status.h"
#include "companion/fault_line.h"
#include "companion/start.h"

namespace companion {
namespace {

// The words of the POSIX build for the same faults, so that a report reads alike on both.
struct Fault {
  DWORD code;
  std::string_view what;
};
constexpr std::array<Fault, 9> kFaults = {{
    {EXCEPTION_ACCESS_VIOLATION, "segmentation fault"},
    {EXCEPTION_ARRAY_BOUNDS_EXCEEDED, "segmentation fault"},
    {EXCEPTION_IN_PAGE_ERROR, "bus error"},
    {EXCEPTION_DATATYPE_MISALIGNMENT, "bus error"},
    {EXCEPTION_INT_DIVIDE_BY_ZERO, "floating point exception"},
    {EXCEPTION_FLT_DIVIDE_BY_ZERO, "floating point exception"},
    {EXCEPTION_ILLEGAL_INSTRUCTION, "illegal instruction"},
    {EXCEPTION_PRIV_INSTRUCTION, "illegal instruction"},
    {EXCEPTION_STACK_OVERFLOW, "stack overflow"},
}};

std::array<FaultLine, kFaults.size()> fault_lines;
FaultLine other_fault;

void write_error(std::string_view text) noexcept {
  const HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
  DWORD written = 0;
  if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
    WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  }
}

LONG WINAPI on_fault(EXCEPTION_POINTERS* info) {
  const FaultLine* line = &other_fault;
  for (std::size_t i = 0; i < kFaults.size(); ++i) {
    if (kFaults[i].code == info->ExceptionRecord->ExceptionCode) line = &fault_lines[i];
  }
  write_error(line->text());
  ExitProcess(static_cast<UINT>(code(ExitStatus::InternalFault)));
}

#ifdef QUERNIX_TEST_HOOKS
// Test builds only: QUERNIX_TEST_FAULT names a fault (in the words of the POSIX build) the
// program raises as soon as it has started.
void fault_on_request() {
  const char* const asked = std::getenv("QUERNIX_TEST_FAULT");
  if (asked == nullptr) return;
  for (const Fault& fault : kFaults) {
    if (std::string_view(asked) == fault.what) RaiseException(fault.code, 0, 0, nullptr);
  }
}
#endif

}  // namespace

void start(std::string_view program) {
  // Windows gives a process started without a standard stream a null handle, which no file
  // opened later takes over: there is nothing to hold.
  for (std::size_t i = 0; i < kFaults.size(); ++i) fault_lines[i].form(program, kFaults[i].what);
  other_fault.form(program, "unhandled exception");
  // No dialogue box for a fault: the one line is the report.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  SetUnhandledExceptionFilter(on_fault);
#ifdef QUERNIX_TEST_HOOKS
  fault_on_request();
#endif
}

}  // namespace companion
