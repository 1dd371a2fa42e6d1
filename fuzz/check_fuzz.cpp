// CHECK over arbitrary image bytes: the lines it writes and the raw CRC it computes agree with a
// plain reading of the CAS layout, and a missing byte is always stop 100.
#include <cstdlib>

#include "quernix/quernix.h"
#include "reference.h"
#include "support/memory_system.h"
#include "support/routine_access.h"
#include "system/fatal.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string image(reinterpret_cast<const char*>(data), size);
  testing_support::MemorySystem system;
  system.files["F.CAS"] = image;
  system.chunk = size % 7 == 0 ? 1 : 4096;  // some inputs cross a buffer end at every byte
  quernix::Quernix program(system);
  using A = quernix::RoutineAccess;
  A::INF(program) = "F.CAS";
  std::unique_ptr<platform::File> file;
  if (system.open("F.CAS", platform::OpenFor::Candidate, file) != 0 ||
      A::F(program).attach(std::move(file)) != 0) {
    std::abort();
  }
  const auto expected = reference::check(image, A::INF(program));
  try {
    A::CHECK(program);
  } catch (const platform::FatalStop& stop) {
    if (expected || stop.number != 100) std::abort();
    return 0;
  }
  if (!expected || A::FCRC(program) != expected->fcrc || system.output() != expected->out) {
    std::abort();
  }
  if (A::F(program).is_open()) std::abort();  // closed on every path
  return 0;
}
