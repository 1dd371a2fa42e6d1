# The hardening that Debian's build flags give a package, for every target of an optimised build:
# checked bounds of the C library's string and memory calls (which need optimisation), stack
# canaries, a position-independent program, and relocations made read-only at start. The
# Windows program gets address randomisation and no-execute data from the PE header instead.
include(CheckPIESupported)
set(optimised $<NOT:$<CONFIG:Debug>>)
if(WIN32)
  add_link_options($<${optimised}:LINKER:--dynamicbase,--nxcompat>)
else()
  check_pie_supported(LANGUAGES CXX)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  add_compile_options($<${optimised}:-U_FORTIFY_SOURCE> $<${optimised}:-D_FORTIFY_SOURCE=2>
                      $<${optimised}:-fstack-protector-strong>)
  add_link_options($<${optimised}:LINKER:-z,relro,-z,now>)
endif()
