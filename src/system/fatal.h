// Fatal stops: the one way a failure ends the run. A failed check throws FatalStop, which
// unwinds every running routine (releasing what they hold) up to the main routine, where the
// report is written and the process ends with the number as its exit status.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <new>
#include <string_view>

#include "platform/platform.h"

namespace platform {

struct FatalStop {
  std::uint16_t number = 0;
  std::uint32_t location = 0;               // where the failure was detected
  std::array<std::uint32_t, 9> trace = {};  // the callers, innermost first
  std::size_t depth = 0;                    // how many of `trace` are set
  // The file or stream the failed operation was on, if any; fixed storage, as for the trace.
  std::array<char, 256> subject = {};
  std::size_t subject_size = 0;

  void set_subject(std::string_view name) noexcept;
  std::string_view subject_view() const noexcept { return {subject.data(), subject_size}; }
};

// A fatal stop with `number`, detected just before `where` in the program's code, with the
// callers of that place.
FatalStop make_stop(std::uint16_t number, const void* where) noexcept;

// Ends the run with `number`, detected just before `where`.
[[noreturn]] void fatal_stop(std::uint16_t number, const void* where);

// What the program's new-handler throws when memory for a value cannot be had: still a
// bad_alloc to the standard library, and stop 203 to the main routine.
struct OutOfMemory : std::bad_alloc {
  explicit OutOfMemory(const FatalStop& s) : stop(s) {}
  FatalStop stop;
};

// Installs the new-handler that throws OutOfMemory.
void stop_when_memory_runs_out();

// Ends the run with `result` on `subject`, located at the place this is called from.
[[noreturn]] void io_failed(IoResult result, std::string_view subject);

// The I/O check that follows every checked operation: a result other than 0 is a fatal stop,
// located in the routine right after the check. `subject` names the file or stream operated
// on, for the report. Inline, so that a check costs no call.
inline void IOCHECK(IoResult result, std::string_view subject = {}) {
  if (result != 0) [[unlikely]] {
    io_failed(result, subject);
  }
}

// One line of the report, with its CR LF: "Runtime error N at $XXXXXXXX", "  $XXXXXXXX", the
// closing empty line, or the words for a person: "quernix: torol.bat: access denied". Fixed
// storage, so the report can still be written when memory is gone.
class ReportLine {
 public:
  static ReportLine first(std::uint16_t number, std::uint32_t location) noexcept;
  static ReportLine address(std::uint32_t location) noexcept;
  static ReportLine empty() noexcept;
  static ReportLine in_words(std::uint16_t number, std::string_view subject) noexcept;
  std::string_view view() const noexcept { return {bytes_.data(), size_}; }

 private:
  void append(std::string_view text) noexcept;
  void append_hex8(std::uint32_t value) noexcept;
  std::array<char, 360> bytes_ = {};
  std::size_t size_ = 0;
};

// What a fault still writes out before the process ends (the finished lines of the delete
// batch). Called from the fault handler: it must only hand bytes already in place to the
// system.
using FaultHook = void (*)(void* context) noexcept;
void set_fault_hook(FaultHook hook, void* context) noexcept;
void run_fault_hook() noexcept;

// A code address as the 8 hexadecimal digits of a fatal stop report: its offset from the
// program's load base, so it is the same from run to run. No address is 0.
std::uint32_t code_location(const void* address) noexcept;

// The stop of a fault at `address` (none where the system does not say): no subject, no trace.
FatalStop fault_stop(std::uint16_t number, const void* address) noexcept;

// Who reads standard error: a person at a terminal also gets the line in words.
enum class ErrorReader { Program, Person };

// Hands one line of the report to standard error; false when it could not.
using LineWriter = bool (*)(void* context, std::string_view line) noexcept;

// The one report of every fatal stop, ordinary or fault: the first line, the address lines, the
// empty line, then for a person the line in words; a line that cannot be written ends it.
// Async-signal-safe (fixed storage only), so the fault handlers write through it too.
void write_report(const FatalStop& stop, ErrorReader reader, LineWriter writer,
                  void* context) noexcept;

// The report of an ordinary stop, to the system's standard error.
void write_report(System& system, const FatalStop& stop) noexcept;

}  // namespace platform
