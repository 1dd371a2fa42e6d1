// Lookups with changes of the catalogue between them, on the in-memory system: every lookup
// gives what a plain reading of the catalogue as it is then gives, whether the index of an
// earlier reading answers it or not, whatever the read sizes and the step of the file times.
// Beside quernix's lookup, quernix-torol's of the same text for a file name, by an index of its
// own: the first record, and whether any record of the text names the file.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/catalogue_lookup.h"
#include "core/catalogue_search.h"
#include "core/name_match.h"
#include "core/textin.h"
#include "quernix/quernix.h"
#include "reference.h"
#include "support/memory_system.h"
#include "support/routine_access.h"

namespace {

constexpr std::int64_t kMillisecond = 1'000'000;

// The input, a byte or a counted text at a time; zeros once it runs out.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool more() const { return at_ < size_; }
  std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::string text() {
    const std::size_t n = std::min<std::size_t>(byte(), size_ - at_);
    std::string t(reinterpret_cast<const char*>(data_) + at_, n);
    at_ += n;
    return t;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

}  // namespace

// Input: a byte for the read size and the step of the times, then steps: a byte for what to do
// (a lookup, an append, an edit of the same size, a replace by rename, a cut, a wait), and what
// it needs: counted texts, a position byte, a time in tenths of a second.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  static constexpr std::size_t kChunks[] = {1, 3, 7, 64, 4096, 1 << 20};
  static constexpr std::int64_t kSteps[] = {1, kMillisecond, 1000 * kMillisecond,
                                            2000 * kMillisecond};
  const std::uint8_t setup = in.byte();
  testing_support::MemorySystem system;
  system.chunk = kChunks[setup % 6];
  system.granularity_ns = kSteps[(setup >> 4) % 4];
  system.advance(100'000 * kMillisecond);
  system.change("quernixa.txt", in.text());
  quernix::Quernix program(system);
  using A = quernix::RoutineAccess;
  A::OPENBATCH(program);
  core::TextIn reader(4096);
  core::KeptIndex kept;
  const std::string& text = system.files["quernixa.txt"];
  while (in.more()) {
    switch (in.byte() % 6) {
      case 0: {
        const std::string s = in.text();
        const reference::LookupResult expected = reference::lookup(text, s);
        const std::size_t before = system.output().size();
        A::S(program) = s;
        A::INF(program) = "X.CAS";
        A::FINDCRC(program);
        const bool reported = system.output().compare(before, 9, "X.CAS :\r\n") == 0;
        if (reported != expected.found) std::abort();
        if (expected.found && (A::S1(program) != expected.s1 || A::S2(program) != expected.s2 ||
                               A::S3(program) != expected.s3)) {
          std::abort();
        }
        // A name that a later record may hold, letters in another case; or one none holds.
        const std::vector<std::string> names = reference::names_of(text, s);
        std::string name = s.size() % 2 == 0 && !names.empty() ? names.back() : "X.CAS";
        std::ranges::transform(name, name.begin(), [](char c) {
          return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        });
        std::unique_ptr<platform::File> file;
        if (system.open("quernixa.txt", platform::OpenFor::Catalogue, file) != 0) std::abort();
        const core::NamedSearch got = core::look_up_naming(reader, *file, s, name, kept);
        const bool named = std::ranges::any_of(
            names, [&](const std::string& n) { return core::names_agree(name, n); });
        if ((got.search.outcome == core::SearchOutcome::Found) != expected.found ||
            got.named != (expected.found && named)) {
          std::abort();
        }
        if (expected.found && (got.search.record.full_name != expected.s1 ||
                               got.search.record.file_name != expected.s2)) {
          std::abort();
        }
        break;
      }
      case 1:
        system.change("quernixa.txt", text + in.text());
        break;
      case 2: {
        const std::size_t at = text.empty() ? 0 : in.byte() % text.size();
        const std::string bytes = in.text();
        std::string edited = text;
        edited.replace(at, std::min(bytes.size(), text.size() - at),
                       bytes.substr(0, text.size() - at));
        system.change("quernixa.txt", edited);
        break;
      }
      case 3:
        system.replace("quernixa.txt", in.text());
        break;
      case 4:
        system.change("quernixa.txt", text.substr(0, text.empty() ? 0 : in.byte() % text.size()));
        break;
      default:
        system.advance(in.byte() * 100 * kMillisecond);
        break;
    }
    system.advance(1);
  }
  return 0;
}
