// quernix-torol's lookups, one a line, through the checked index: with the catalogue changed
// between two lines, each line gets what a fresh reading of the catalogue as it is then gives,
// and the index answers only while the file is the one it was read from. A catalogue read into
// memory (a pipe's) gives the same answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/catalogue_index.h"
#include "core/catalogue_lookup.h"
#include "support/fixtures.h"
#include "support/memory_file.h"
#include "support/memory_system.h"
#include "torol/torol_check.h"

namespace {

using Road = core::LookupRoad;
using testing_support::MemorySystem;

constexpr std::int64_t kSecond = 1'000'000'000;

// GAME.CAS, OTHER.CAS and NEW.CAS hold one image (raw CRC 384); EGY.CAS another (7).
const std::string kCatalogue = fixtures::catalogue({{"Jatek", "GAME.CAS", "384"},
                                                    {"Egy", "EGY.CAS", "7"},
                                                    {"Masik", "other.cas", "384"},
                                                    {"Egy ujra", "EGY.CAS", "8"}});
// The same size, the first record's raw CRC changed: a write whose times show nothing.
const std::string kEdited = fixtures::catalogue({{"Jatek", "GAME.CAS", "385"},
                                                 {"Egy", "EGY.CAS", "7"},
                                                 {"Masik", "other.cas", "384"},
                                                 {"Egy ujra", "EGY.CAS", "8"}});

enum class Do { Check, Append, Replace, EditUnseen, Wait };

struct Step {
  Do what;
  std::string text;  // Check: the file's name; Append, Replace, EditUnseen: the bytes
  Road road = Road::Afresh;
  std::string reason;     // Check: why it is not identified ("" for none but the identity)
  std::string file_name;  // the first record's file-name line
  bool named = false;
};

Step check(std::string name, Road road, std::string file_name, bool named) {
  return {Do::Check, std::move(name), road, {}, std::move(file_name), named};
}
Step missing(std::string name, Road road, const std::string& crc) {
  return {Do::Check, std::move(name),
          road,      "not identified now: raw CRC " + crc + " is not in quernixa.txt",
          {},        false};
}
Step write(Do what, std::string bytes) {
  return {what, std::move(bytes), Road::Afresh, {}, {}, false};
}
Step wait() { return write(Do::Wait, {}); }

struct Sequence {
  const char* name;
  std::vector<Step> steps;
};
void PrintTo(const Sequence& s, std::ostream* os) { *os << s.name; }

void put_images(MemorySystem& system) {
  for (const char* name : {"GAME.CAS", "OTHER.CAS", "NEW.CAS"}) {
    system.files[name] = fixtures::game_image();
  }
  system.files["EGY.CAS"] = fixtures::cas_image(1, 17, "\x07");
}

// What a recheck with nothing kept, which reads the catalogue afresh, says of `name`.
struct Answer {
  std::string reason;
  std::string file_name;
  bool named = false;
  bool operator==(const Answer&) const = default;
};
Answer answer(torol::Recheck& recheck, const std::string& name) {
  torol::Identified out;
  const torol::Outcome outcome = recheck.check(name, out);
  return {outcome.reason(), out.file_name, out.named};
}

class TorolLookups : public testing::TestWithParam<Sequence> {};

TEST_P(TorolLookups, GiveWhatReadingAfreshGives) {
  MemorySystem system;
  system.chunk = 7;
  system.granularity_ns = 2 * kSecond;
  system.advance(10 * kSecond + 1);
  system.change("quernixa.txt", kCatalogue);
  put_images(system);
  system.advance(3 * kSecond);
  torol::Recheck kept(system);  // one for the whole run, as a run has
  int line = 0;
  for (const Step& step : GetParam().steps) {
    switch (step.what) {
      case Do::Check: {
        SCOPED_TRACE("line " + std::to_string(++line) + ": " + step.text);
        const Answer got = answer(kept, step.text);
        EXPECT_EQ(kept.last_road(), step.road);
        torol::Recheck fresh(system);
        EXPECT_EQ(got, answer(fresh, step.text));
        const std::string reason =
            step.reason.empty() ? "cannot tell which file was checked" : step.reason;
        EXPECT_EQ(got, (Answer{reason, step.file_name, step.named}));
        break;
      }
      case Do::Append:
        system.change("quernixa.txt", system.files["quernixa.txt"] + step.text);
        break;
      case Do::Replace:
        system.replace("quernixa.txt", step.text);
        break;
      case Do::EditUnseen:
        system.change_unseen("quernixa.txt", step.text);
        break;
      case Do::Wait:
        system.advance(3 * kSecond);
        break;
    }
  }
}

const std::string kNewRecord = fixtures::catalogue({{"Uj", "NEW.CAS", "384"}});

INSTANTIATE_TEST_SUITE_P(
    Sequences, TorolLookups,
    testing::Values(
        Sequence{"IndexFromTheSecondLine",
                 {check("GAME.CAS", Road::Afresh, "GAME.CAS", true),
                  check("OTHER.CAS", Road::AfreshIndexed, "GAME.CAS", true),
                  check("NEW.CAS", Road::ByIndex, "GAME.CAS", false),
                  check("EGY.CAS", Road::ByIndex, "EGY.CAS", true),
                  check("GAME.CAS", Road::ByIndex, "GAME.CAS", true),
                  check("OTHER.CAS", Road::ByIndex, "GAME.CAS", true)}},
        Sequence{"AppendedBetweenTwoLines",
                 {check("GAME.CAS", Road::Afresh, "GAME.CAS", true),
                  check("NEW.CAS", Road::AfreshIndexed, "GAME.CAS", false),
                  write(Do::Append, kNewRecord),
                  // Changed just now: read afresh, and again until its times are old enough.
                  check("NEW.CAS", Road::Afresh, "GAME.CAS", true),
                  check("NEW.CAS", Road::Afresh, "GAME.CAS", true), wait(),
                  check("OTHER.CAS", Road::Afresh, "GAME.CAS", true),
                  check("NEW.CAS", Road::AfreshIndexed, "GAME.CAS", true),
                  check("NEW.CAS", Road::ByIndex, "GAME.CAS", true)}},
        Sequence{"ReplacedBetweenTwoLines",
                 {check("GAME.CAS", Road::Afresh, "GAME.CAS", true),
                  check("GAME.CAS", Road::AfreshIndexed, "GAME.CAS", true),
                  write(Do::Replace, fixtures::catalogue({{"Uj", "new.CAS", "384"}})), wait(),
                  check("GAME.CAS", Road::Afresh, "new.CAS", false),
                  check("NEW.CAS", Road::AfreshIndexed, "new.CAS", true),
                  missing("EGY.CAS", Road::ByIndex, "7")}},
        Sequence{
            "EditedUnseen",
            {check("EGY.CAS", Road::Afresh, "EGY.CAS", true),
             check("EGY.CAS", Road::AfreshIndexed, "EGY.CAS", true), write(Do::EditUnseen, kEdited),
             // The record the index names holds another raw CRC now: read afresh.
             check("GAME.CAS", Road::MismatchAfresh, "other.cas", false),
             check("OTHER.CAS", Road::ByIndex, "other.cas", true)}},
        Sequence{"EmptiedBetweenTwoLines",
                 {check("GAME.CAS", Road::Afresh, "GAME.CAS", true),
                  check("NEW.CAS", Road::AfreshIndexed, "GAME.CAS", false), write(Do::Replace, ""),
                  wait(), missing("GAME.CAS", Road::Afresh, "384"),
                  missing("EGY.CAS", Road::AfreshIndexed, "7")}}),
    [](const auto& p) { return p.param.name; });

// A pipe's catalogue, read once into memory: every line gets what the file gives.
TEST(TorolLookups, InMemoryAnswerAsTheFileDoes) {
  MemorySystem system;
  system.files["quernixa.txt"] = kCatalogue;
  put_images(system);
  testing_support::MemoryFile pipe(kCatalogue, 5);
  pipe.can_reread = false;
  torol::CatalogueSource source;
  source.in_memory.emplace();
  ASSERT_EQ(source.in_memory->read(pipe), 0);
  torol::Recheck in_memory(system, std::move(source));
  torol::Recheck from_file(system);
  system.files.erase("quernixa.txt");  // never opened again
  for (const std::string name : {"GAME.CAS", "OTHER.CAS", "NEW.CAS", "EGY.CAS"}) {
    SCOPED_TRACE(name);
    system.files["quernixa.txt"] = kCatalogue;
    const Answer expected = answer(from_file, name);
    system.files.erase("quernixa.txt");
    EXPECT_EQ(answer(in_memory, name), expected);
  }
  system.files["EGY.CAS"] = fixtures::cas_image(1, 17, "\x09");
  EXPECT_EQ(answer(in_memory, "EGY.CAS").reason,
            "not identified now: raw CRC 9 is not in quernixa.txt");
}

// A catalogue that a pipe or device has replaced since the run began is not read at a line.
TEST(TorolLookups, ACatalogueNoLongerRegularIsNotRead) {
  MemorySystem system;
  system.files["quernixa.txt"] = kCatalogue;
  put_images(system);
  system.rereadable = false;
  torol::Recheck recheck(system);
  EXPECT_EQ(answer(recheck, "GAME.CAS").reason,
            "not identified now: quernixa.txt is no longer a regular file");
  EXPECT_EQ(system.bytes_read(), fixtures::game_image().size());  // the image's bytes alone
}

}  // namespace
