// Where the program's own code lies in memory. A fatal stop report gives code addresses as
// offsets from the load base, so they are the same from run to run, and its trace ends where
// the program's code does. One implementation per system (posix/, win32/), built with the fatal
// stops, which take nothing else from the system layers.
#pragma once

#include <cstdint>

namespace platform {

// Where the program's image is loaded: the ELF header, or the image base of a Windows program.
std::uintptr_t load_base() noexcept;

// True for an address within the program's own code, not a system library's.
bool is_program_code(const void* address) noexcept;

}  // namespace platform
