// The inner loops in bytes per second, each beside the plainest loop over the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <numeric>

#include "core/byte_sum.h"
#include "core/skimmer.h"
#include "quernix/quernix.h"
#include "support/fixtures.h"
#include "support/memory_system.h"
#include "support/routine_access.h"

namespace {

using A = quernix::RoutineAccess;

// A catalogue in which no raw CRC of a 64 KiB image stands.
std::string catalogue(std::size_t records) {
  std::vector<fixtures::Record> all;
  for (std::size_t i = 0; i < records; ++i) {
    all.push_back(fixtures::numbered_record(i, std::to_string(20000000 + i)));
  }
  return fixtures::catalogue(all);
}

void BM_CatalogueSearch(benchmark::State& state) {
  testing_support::MemorySystem system;
  system.files["quernixa.txt"] = catalogue(100000);
  const std::size_t bytes = system.files["quernixa.txt"].size();
  quernix::Quernix program(system);
  A::OPENBATCH(program);
  A::S(program) = "1";  // in no record: every lookup reads the whole catalogue
  A::INF(program) = "X.CAS";
  for (auto _ : state) A::FINDCRC(program);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_CatalogueSearch);

// Each vector loop alone over one read block of catalogue, as it lies in the cache after the
// read: what the search costs beside the read itself. Arguments: the loop, widest first, and
// what it does (0: the scout, 1: the counting search, 2: the count alone).
void BM_CatalogueLoop(benchmark::State& state) {
  const auto loops = core::skimmers();
  const auto which = static_cast<std::size_t>(state.range(0));
  if (which >= loops.size()) {
    state.SkipWithError("no such vector loop on this processor");
    return;
  }
  const core::Skimmer& loop = loops[which];
  static constexpr const char* kKinds[] = {"scout", "search", "count"};
  const auto kind = static_cast<std::size_t>(state.range(1));
  state.SetLabel(std::string(loop.name) + " " + kKinds[kind]);
  const std::string text = catalogue(100000).substr(0, 65536);
  const std::string_view s = "4123456";  // in no line: no loop stops before the end
  for (auto _ : state) {
    std::uint64_t marks = 0;
    std::size_t pos = 0;
    // A step that a loop stops at is passed: none should be, with this text.
    while (pos + loop.step + s.size() <= text.size()) {
      if (kind == 0) pos = loop.scout(text.data(), pos, text.size(), s) + loop.step;
      if (kind == 1) pos = loop.skim(text.data(), pos, text.size(), s, marks) + loop.step;
      if (kind == 2) pos = loop.count(text.data(), pos, text.size() - 1, marks) + loop.step;
    }
    benchmark::DoNotOptimize(pos);
    benchmark::DoNotOptimize(marks);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_CatalogueLoop)->ArgsProduct({{0, 1}, {0, 1, 2}});

void BM_MemchrLines(benchmark::State& state) {
  const std::string text = catalogue(100000);
  for (auto _ : state) {
    std::size_t lines = 0;
    for (const char* p = text.data();
         (p = static_cast<const char*>(std::memchr(p, '\n', text.data() + text.size() - p))) !=
         nullptr;
         ++p) {
      ++lines;
    }
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_MemchrLines);

// An image of `bsize` bytes, every one after the first five 0x5A.
std::string image(std::uint32_t bsize) {
  return fixtures::cas_image(static_cast<std::uint16_t>(bsize / 128),
                             static_cast<std::uint16_t>(bsize % 128),
                             std::string(bsize - fixtures::kCasHeaderSize, '\x5A'), '\x5A');
}

void BM_CasSum(benchmark::State& state) {
  testing_support::MemorySystem system;
  system.files["F.CAS"] = image(65536);
  quernix::Quernix program(system);
  A::INF(program) = "F.CAS";
  for (auto _ : state) {
    std::unique_ptr<platform::File> file;
    (void)system.open("F.CAS", platform::OpenFor::Candidate, file);
    (void)A::F(program).attach(std::move(file));
    A::CHECK(program);
    benchmark::DoNotOptimize(A::FCRC(program));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * 65536));
}
BENCHMARK(BM_CasSum);

void BM_PlainByteLoop(benchmark::State& state) {
  const std::string bytes = image(65536);
  for (auto _ : state) {
    std::int64_t sum = 0;
    for (std::size_t i = 144; i < bytes.size(); ++i) sum += static_cast<unsigned char>(bytes[i]);
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * 65536));
}
BENCHMARK(BM_PlainByteLoop);

// Each way of summing bytes this processor runs, over 64 KiB in the cache (0: the widest).
void BM_ByteSum(benchmark::State& state) {
  const std::span<const core::ByteSummer> summers = core::byte_summers();
  const auto which = static_cast<std::size_t>(state.range(0));
  if (which >= summers.size()) {
    state.SkipWithError("not run by this processor");
    return;
  }
  const std::string bytes = image(65536);
  state.SetLabel(summers[which].name);
  for (auto _ : state) benchmark::DoNotOptimize(summers[which].sum(bytes));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * 65536));
}
BENCHMARK(BM_ByteSum)->DenseRange(0, 2);

}  // namespace

BENCHMARK_MAIN();
