// FINDCRC over arbitrary catalogue bytes: the record it stops at and its report agree with a
// plain reading of the same bytes, whatever the read sizes, with the plain search of the
// catalogue and with each vector loop, on a catalogue that can be read twice and on one that
// cannot.
#include <array>
#include <cstdlib>
#include <vector>

#include "core/textin.h"
#include "quernix/quernix.h"
#include "reference.h"
#include "support/memory_file.h"
#include "support/memory_system.h"
#include "support/routine_access.h"
#include "system/fatal.h"

// Input: one byte (n in its low half, the read size in its high one), then n bytes of searched
// text, then the catalogue.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t n = std::min<std::size_t>(data[0] % 16, size - 1);
  const std::string s(reinterpret_cast<const char*>(data) + 1, n);
  const std::string text(reinterpret_cast<const char*>(data) + 1 + n, size - 1 - n);
  const reference::LookupResult expected = reference::lookup(text, s);
  // Reads from a byte at a time to whole files: records at every place against the buffer end.
  static constexpr std::size_t kChunks[] = {1, 2, 3, 7, 16, 64, 4096, 1 << 20};
  static constexpr std::size_t kSmallBuffer = 16;
  // The plain reading and every vector loop of this processor, each against the reference.
  // A catalogue on disk is scouted first and may be read twice; a pipe is searched at once.
  std::vector<std::pair<const core::Skimmer*, bool>> roads = {{nullptr, true}};
  for (const core::Skimmer& skimmer : core::skimmers()) {
    roads.emplace_back(&skimmer, true);
    roads.emplace_back(&skimmer, false);
  }
  for (const auto& [loop, rereadable] : roads) {
    testing_support::MemorySystem system;
    system.files["quernixa.txt"] = text;
    system.rereadable = rereadable;
    system.chunk = kChunks[(data[0] >> 4) & 7];
    quernix::Quernix program(system);
    using A = quernix::RoutineAccess;
    A::FF(program).use_skimmer(loop);
    A::OPENBATCH(program);
    A::S(program) = s;
    A::INF(program) = "X.CAS";
    A::FINDCRC(program);
    // Without a match, the lines are the record read last or empty: only a found one counts.
    if (expected.found && (A::S1(program) != expected.s1 || A::S2(program) != expected.s2 ||
                           A::S3(program) != expected.s3)) {
      std::abort();
    }
    if (!expected.found && A::S3(program) == s) std::abort();
    const bool reported = system.output().starts_with("X.CAS :\r\n");
    if (reported != expected.found) std::abort();
    if (expected.found && system.output_writes().size() != 4) std::abort();
    // The search alone, in a buffer much smaller than a catalogue: the scout lets bytes go,
    // so a place it finds past them is read again.
    testing_support::MemoryFile file(text, system.chunk);
    file.can_reread = rereadable;
    core::TextIn in(kSmallBuffer);
    in.use_skimmer(loop);
    in.attach(file);
    std::array<core::TextIn::Line, 3> record;
    if (in.find_record(record, s) != 0) std::abort();
    if ((in.text(record[2]) == s) != expected.found) std::abort();
    if (expected.found &&
        (in.text(record[0]) != expected.s1 || in.text(record[1]) != expected.s2)) {
      std::abort();
    }
  }
  return 0;
}
