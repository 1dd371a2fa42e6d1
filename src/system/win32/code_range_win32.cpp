// The program's code in a Windows image: the image base, and the code section that the PE
// header's optional header places after it.
#include <windows.h>

#include "system/code_range.h"

extern "C" IMAGE_DOS_HEADER __ImageBase;  // NOLINT(bugprone-reserved-identifier): load base

namespace platform {

std::uintptr_t load_base() noexcept { return reinterpret_cast<std::uintptr_t>(&__ImageBase); }

bool is_program_code(const void* address) noexcept {
  const auto base = reinterpret_cast<std::uintptr_t>(&__ImageBase);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(
      base + static_cast<std::uintptr_t>(__ImageBase.e_lfanew));
  const std::uintptr_t begin = base + nt->OptionalHeader.BaseOfCode;
  const std::uintptr_t end = begin + nt->OptionalHeader.SizeOfCode;
  const auto a = reinterpret_cast<std::uintptr_t>(address);
  return a >= begin && a < end;
}

}  // namespace platform
