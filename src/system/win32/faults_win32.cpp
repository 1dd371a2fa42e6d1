// Faults on Windows: an unhandled exception is reported as a fatal stop, through the one report
// of fatal.h, and ends the process.
#include <cstdint>
#include <string_view>

#include "platform/ioerror.h"
#include "system/fatal.h"
#include "system/win32/win32_layer.h"

namespace platform::win32 {
namespace {

// The fault report's writer, standard error.
bool write_stderr_line(void* context, std::string_view line) noexcept {
  (void)context;
  const HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
  DWORD n = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
         WriteFile(handle, line.data(), static_cast<DWORD>(line.size()), &n, nullptr) &&
         n == line.size();
}

LONG WINAPI on_fault(EXCEPTION_POINTERS* info) {
  std::uint16_t number = ioerror::kAccessViolation;
  switch (info->ExceptionRecord->ExceptionCode) {
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_FLT_DIVIDE_BY_ZERO:
      number = ioerror::kDivisionByZero;
      break;
    case EXCEPTION_STACK_OVERFLOW:
      number = ioerror::kStackOverflow;
      break;
    default:
      break;
  }
  write_report(fault_stop(number, info->ExceptionRecord->ExceptionAddress), ErrorReader::Program,
               write_stderr_line, nullptr);
  run_fault_hook();
  ExitProcess(number);
}

}  // namespace

bool write_standard_error(std::string_view line) noexcept {
  return write_stderr_line(nullptr, line);
}

void install_fault_handler() { SetUnhandledExceptionFilter(on_fault); }

}  // namespace platform::win32
