// The program's code on an ELF system: from the ELF header, where the image is loaded, to the
// end of the text segment, both marked by the linker.
#include "system/code_range.h"

extern "C" char __ehdr_start;  // NOLINT(bugprone-reserved-identifier): the ELF header, load base
extern "C" char etext;         // the end of its code

namespace platform {

std::uintptr_t load_base() noexcept { return reinterpret_cast<std::uintptr_t>(&__ehdr_start); }

bool is_program_code(const void* address) noexcept {
  const auto a = reinterpret_cast<std::uintptr_t>(address);
  return a >= reinterpret_cast<std::uintptr_t>(&__ehdr_start) &&
         a < reinterpret_cast<std::uintptr_t>(&etext);
}

}  // namespace platform
