#include "system/fatal.h"

#include <unwind.h>

#include <algorithm>
#include <atomic>

#include "platform/ioerror.h"
#include "system/code_range.h"

namespace platform {
namespace {

// A walk up the stack that begins after the frame of the code address `after`: it passes over
// the frames up to that one, then hands each later return address to `take` until it says
// enough.
struct Walk {
  std::uintptr_t after = 0;
  bool (*take)(Walk& walk, std::uintptr_t ip) = nullptr;
  FatalStop* stop = nullptr;  // what the trace is collected into
  std::uintptr_t found = 0;   // what a search found
  bool reached = false;
};

_Unwind_Reason_Code walk_frame(_Unwind_Context* context, void* data) {
  auto& walk = *static_cast<Walk*>(data);
  const std::uintptr_t ip = _Unwind_GetIP(context);
  if (!walk.reached) {
    walk.reached = ip == walk.after;
    return _URC_NO_REASON;
  }
  return walk.take(walk, ip) ? _URC_NO_REASON : _URC_END_OF_STACK;
}

// The callers of the place of a stop. The trace ends where the program's own code does: the
// system's start-up code is no place of the program.
bool collect_frame(Walk& walk, std::uintptr_t ip) {
  if (!is_program_code(reinterpret_cast<const void*>(ip)) ||
      walk.stop->depth == walk.stop->trace.size()) {
    return false;
  }
  walk.stop->trace[walk.stop->depth++] = code_location(reinterpret_cast<const void*>(ip));
  return true;
}

}  // namespace

FatalStop make_stop(std::uint16_t number, const void* where) noexcept {
  FatalStop stop;
  stop.number = number;
  stop.location = code_location(where);
  Walk walk{reinterpret_cast<std::uintptr_t>(where), collect_frame, &stop};
  _Unwind_Backtrace(walk_frame, &walk);
  return stop;
}

void fatal_stop(std::uint16_t number, const void* where) { throw make_stop(number, where); }

namespace {

// The first frame beyond the new-handler's own that lies in the program's code: the handler is
// called from the system library's operator new, whose address differs from run to run.
bool find_program_caller(Walk& walk, std::uintptr_t ip) {
  if (!is_program_code(reinterpret_cast<const void*>(ip))) return true;
  walk.found = ip;
  return false;
}

[[gnu::noinline]] void out_of_memory() {
  Walk walk{reinterpret_cast<std::uintptr_t>(__builtin_return_address(0)), find_program_caller};
  _Unwind_Backtrace(walk_frame, &walk);
  throw OutOfMemory(make_stop(ioerror::kOutOfMemory, reinterpret_cast<const void*>(walk.found)));
}

}  // namespace

void stop_when_memory_runs_out() { std::set_new_handler(out_of_memory); }

namespace {
// Read by a fault handler at any moment: the hook is cleared first and set last. Lock-free
// atomics, so that the handler reads whole values and never waits.
struct {
  std::atomic<FaultHook> hook = nullptr;
  std::atomic<void*> context = nullptr;
} fault_hook;
static_assert(std::atomic<FaultHook>::is_always_lock_free &&
              std::atomic<void*>::is_always_lock_free);
}  // namespace

void set_fault_hook(FaultHook hook, void* context) noexcept {
  fault_hook.hook = nullptr;
  fault_hook.context = context;
  fault_hook.hook = hook;
}

void run_fault_hook() noexcept {
  if (const FaultHook hook = fault_hook.hook; hook != nullptr) hook(fault_hook.context);
}

void FatalStop::set_subject(std::string_view name) noexcept {
  subject_size = std::min(name.size(), subject.size());
  std::copy_n(name.data(), subject_size, subject.data());
}

// Kept out of line: its return address is the place of the check in the calling routine.
[[gnu::noinline]] void io_failed(IoResult result, std::string_view subject) {
  FatalStop stop = make_stop(result, __builtin_return_address(0));
  stop.set_subject(subject);
  throw stop;
}

void ReportLine::append(std::string_view text) noexcept {
  for (const char c : text) {
    if (size_ < bytes_.size()) bytes_[size_++] = c;
  }
}

void ReportLine::append_hex8(std::uint32_t value) noexcept {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (int shift = 28; shift >= 0; shift -= 4) {
    append(std::string_view(&kDigits[(value >> shift) & 0xF], 1));
  }
}

ReportLine ReportLine::first(std::uint16_t number, std::uint32_t location) noexcept {
  ReportLine line;
  line.append("Runtime error ");
  char digits[5];
  std::size_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + number % 10);
    number = static_cast<std::uint16_t>(number / 10);
  } while (number != 0);
  while (n > 0) line.append(std::string_view(&digits[--n], 1));
  line.append(" at $");
  line.append_hex8(location);
  line.append("\r\n");
  return line;
}

ReportLine ReportLine::address(std::uint32_t location) noexcept {
  ReportLine line;
  line.append("  $");
  line.append_hex8(location);
  line.append("\r\n");
  return line;
}

ReportLine ReportLine::empty() noexcept {
  ReportLine line;
  line.append("\r\n");
  return line;
}

ReportLine ReportLine::in_words(std::uint16_t number, std::string_view subject) noexcept {
  ReportLine line;
  line.append("quernix: ");
  if (!subject.empty()) {
    line.append(subject);
    line.append(": ");
  }
  line.append(ioerror::cause(number));
  line.append("\r\n");
  return line;
}

std::uint32_t code_location(const void* address) noexcept {
  if (address == nullptr) return 0;
  return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(address) - load_base());
}

FatalStop fault_stop(std::uint16_t number, const void* address) noexcept {
  FatalStop stop;
  stop.number = number;
  stop.location = code_location(address);
  return stop;
}

void write_report(const FatalStop& stop, ErrorReader reader, LineWriter writer,
                  void* context) noexcept {
  // Standard error that refuses a line gets none of the rest; the exit status still tells.
  if (!writer(context, ReportLine::first(stop.number, stop.location).view())) return;
  if (!writer(context, ReportLine::address(stop.location).view())) return;
  for (std::size_t i = 0; i < stop.depth; ++i) {
    if (!writer(context, ReportLine::address(stop.trace[i]).view())) return;
  }
  if (!writer(context, ReportLine::empty().view())) return;
  if (reader == ErrorReader::Person) {
    writer(context, ReportLine::in_words(stop.number, stop.subject_view()).view());
  }
}

void write_report(System& system, const FatalStop& stop) noexcept {
  write_report(
      stop, system.error_is_terminal() ? ErrorReader::Person : ErrorReader::Program,
      [](void* context, std::string_view line) noexcept {
        return static_cast<System*>(context)->write_error_line(line);
      },
      &system);
}

}  // namespace platform
