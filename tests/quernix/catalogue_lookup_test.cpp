// The lookup's index against reading afresh: lookups with changes of the catalogue between them
// give what a plain reading of the catalogue as it is then gives, and the index answers only
// while the file is the one it was read from, unchanged and not changed just before.
#include "core/catalogue_lookup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ioerror.h"
#include "quernix/quernix.h"
#include "support/fixtures.h"
#include "support/memory_file.h"
#include "support/memory_system.h"
#include "support/routine_access.h"

namespace {

using core::LookupRoad;
using Road = core::LookupRoad;
using quernix::RoutineAccess;
using testing_support::MemorySystem;

constexpr std::int64_t kSecond = 1'000'000'000;

// The plain reading: records of three lines until the third equals `s`, or the lines run out.
struct Expected {
  bool found = false;
  std::vector<std::string> record;
};
Expected read_afresh(std::string_view text, const std::string& s) {
  const std::vector<std::string> lines = fixtures::split_lines(text);
  for (std::size_t i = 0;; i += 3) {
    std::vector<std::string> record;
    for (std::size_t l = i; l < i + 3; ++l) record.push_back(l < lines.size() ? lines[l] : "");
    if (record[2] == s) return {true, record};
    if (i + 3 >= lines.size()) return {};
  }
}

enum class Do { LookUp, Append, Edit, Replace, Truncate, EditUnseen, Wait };

struct Step {
  Do what;
  std::string text;    // LookUp: the raw CRC; Append, Edit, Replace, EditUnseen: the bytes
  std::size_t at = 0;  // Edit, EditUnseen: where the bytes go; Truncate: the size left
  LookupRoad road = LookupRoad::Afresh;  // LookUp: how it is answered
};

Step look_up(std::string s, LookupRoad road) { return {Do::LookUp, std::move(s), 0, road}; }
Step wait() { return {Do::Wait, {}}; }

struct Sequence {
  const char* name;
  std::vector<Step> steps;
};
void PrintTo(const Sequence& s, std::ostream* os) { *os << s.name; }

const std::string kCatalogue = fixtures::catalogue(
    {{"Egy", "EGY.CAS", "100"}, {"Ketto", "KETTO.CAS", "200"}, {"Harom", "HAROM.CAS", "100"}});

class ChangesBetweenLookups : public testing::TestWithParam<Sequence> {};

TEST_P(ChangesBetweenLookups, GiveWhatReadingAfreshGives) {
  MemorySystem system;
  system.chunk = 5;
  system.granularity_ns = 2 * kSecond;  // the coarsest a file system keeps times in
  system.advance(10 * kSecond + 1);
  system.change("quernixa.txt", kCatalogue);
  quernix::Quernix program(system);
  RoutineAccess::OPENBATCH(program);
  std::string& text = system.files["quernixa.txt"];
  int lookups = 0;
  for (const Step& step : GetParam().steps) {
    switch (step.what) {
      case Do::LookUp: {
        SCOPED_TRACE("lookup " + std::to_string(++lookups) + " of " + step.text);
        const std::size_t before = system.output().size();
        RoutineAccess::S(program) = step.text;
        RoutineAccess::INF(program) = "X.CAS";
        RoutineAccess::FINDCRC(program);
        const Expected expected = read_afresh(text, step.text);
        EXPECT_EQ(system.output().substr(before).starts_with("X.CAS :\r\n"), expected.found);
        if (expected.found) {
          EXPECT_EQ(RoutineAccess::S1(program), expected.record[0]);
          EXPECT_EQ(RoutineAccess::S2(program), expected.record[1]);
          EXPECT_EQ(RoutineAccess::S3(program), expected.record[2]);
        }
        EXPECT_EQ(RoutineAccess::lookup_road(program), step.road);
        break;
      }
      case Do::Append:
        system.change("quernixa.txt", text + step.text);
        break;
      case Do::Edit:
        system.change("quernixa.txt",
                      std::string(text).replace(step.at, step.text.size(), step.text));
        break;
      case Do::EditUnseen:
        system.change_unseen("quernixa.txt",
                             std::string(text).replace(step.at, step.text.size(), step.text));
        break;
      case Do::Replace:
        system.replace("quernixa.txt", step.text);
        break;
      case Do::Truncate:
        system.change("quernixa.txt", text.substr(0, step.at));
        break;
      case Do::Wait:
        system.advance(3 * kSecond);
        break;
    }
    system.advance(1);
  }
}

// Where the second record's raw CRC starts.
const std::size_t kSecondCrc = kCatalogue.find("200");

INSTANTIATE_TEST_SUITE_P(
    Sequences, ChangesBetweenLookups,
    testing::Values(
        // The second lookup of a catalogue in one state builds the index, the third uses it.
        Sequence{"JustWrittenIsReadAfreshUntilOld",
                 {look_up("200", Road::Afresh), wait(), look_up("200", Road::Afresh),
                  look_up("200", Road::AfreshIndexed), look_up("100", Road::ByIndex),
                  look_up("999", Road::ByIndex), look_up("200", Road::ByIndex)}},
        Sequence{"OldFromTheStart",
                 {wait(), look_up("999", Road::Afresh), look_up("100", Road::AfreshIndexed),
                  look_up("", Road::ByIndex), look_up("100", Road::ByIndex)}},
        Sequence{"AppendShowsAtOnce",
                 {wait(),
                  look_up("300", Road::Afresh),
                  look_up("300", Road::AfreshIndexed),
                  {Do::Append, "Negy\nNEGY.CAS\n300\n"},
                  look_up("300", Road::Afresh),
                  wait(),
                  look_up("300", Road::Afresh),
                  look_up("300", Road::AfreshIndexed),
                  look_up("300", Road::ByIndex)}},
        Sequence{"EditOfTheSameSize",
                 {wait(),
                  look_up("200", Road::Afresh),
                  look_up("200", Road::AfreshIndexed),
                  {Do::Edit, "201", kSecondCrc},
                  look_up("200", Road::Afresh),
                  look_up("201", Road::Afresh),
                  wait(),
                  look_up("201", Road::Afresh),
                  look_up("201", Road::AfreshIndexed),
                  {Do::Edit, "200", kSecondCrc},
                  look_up("201", Road::Afresh)}},
        Sequence{"ReplaceByRename",
                 {wait(),
                  look_up("200", Road::Afresh),
                  look_up("200", Road::AfreshIndexed),
                  {Do::Replace, fixtures::catalogue({{"Uj", "UJ.CAS", "200"}})},
                  look_up("200", Road::Afresh),
                  wait(),
                  look_up("100", Road::Afresh),
                  look_up("100", Road::AfreshIndexed),
                  look_up("200", Road::ByIndex)}},
        Sequence{"Truncate",
                 {wait(),
                  look_up("200", Road::Afresh),
                  look_up("200", Road::AfreshIndexed),
                  {Do::Truncate, {}, kSecondCrc},
                  look_up("200", Road::Afresh),
                  look_up("", Road::Afresh),
                  wait(),
                  look_up("", Road::Afresh),
                  look_up("", Road::AfreshIndexed),
                  look_up("100", Road::ByIndex)}},
        Sequence{"ReplacedByTheSameBytes",
                 {wait(),
                  look_up("100", Road::Afresh),
                  look_up("100", Road::AfreshIndexed),
                  {Do::Replace, kCatalogue},
                  look_up("100", Road::Afresh)}},
        // A change that no time shows, within the step of the times of a reading: the record
        // the index names is read as it is now, and one that no longer matches is looked for
        // afresh.
        Sequence{"UnseenEditOfTheRecordFound",
                 {wait(),
                  look_up("100", Road::Afresh),
                  look_up("100", Road::AfreshIndexed),
                  {Do::EditUnseen, "101", kCatalogue.find("100")},
                  look_up("100", Road::MismatchAfresh),
                  look_up("100", Road::ByIndex),
                  look_up("101", Road::ByIndex)}},
        Sequence{"UnseenEditOfANameIsShownAsItIsNow",
                 {wait(),
                  look_up("200", Road::Afresh),
                  look_up("200", Road::AfreshIndexed),
                  {Do::EditUnseen, "Kette", kCatalogue.find("Ketto")},
                  look_up("200", Road::ByIndex)}}),
    [](const testing::TestParamInfo<Sequence>& param) { return std::string(param.param.name); });

struct IndexCase {
  const char* name;
  std::string text;
  std::vector<std::uint64_t> offsets;  // of the records, as the lookup reads them
};
void PrintTo(const IndexCase& c, std::ostream* os) { *os << c.name; }

class IndexWhileReading : public testing::TestWithParam<IndexCase> {};

// Every record the lookup would read, the padded last one and one of blank lines too, where
// its first line starts, whatever the read sizes; and the lookup finds what it finds without.
TEST_P(IndexWhileReading, HoldsEveryRecordAtItsOffset) {
  const IndexCase& c = GetParam();
  for (const std::size_t chunk : {std::size_t{1}, std::size_t{3}, std::size_t{1} << 20}) {
    testing_support::MemoryFile file(c.text, chunk);
    core::TextIn reader(16);
    core::CatalogueIndex index(core::IndexKeeps::Offsets);
    bool complete = false;
    const core::CatalogueSearch search =
        core::find_raw_crc_indexing(reader, file, "7", index, complete);
    EXPECT_TRUE(complete);
    EXPECT_EQ(search.outcome, read_afresh(c.text, "7").found ? core::SearchOutcome::Found
                                                             : core::SearchOutcome::NotFound);
    std::vector<std::uint64_t> offsets;
    for (core::CatalogueIndex::Index i = 0; i < index.size(); ++i) {
      offsets.push_back(index.offset(i));
    }
    EXPECT_EQ(offsets, c.offsets) << "chunk " << chunk;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, IndexWhileReading,
    testing::Values(
        IndexCase{"Empty", "", {0}},
        IndexCase{"MixedLineEnds", "Game\r\nGAME\n12\rNext\r\r\n7", {0, 14}},
        IndexCase{"PartialLast", "A\nB\nC\nD\r\n", {0, 6}},
        IndexCase{"BlankLinesAtTheEnd", "A\nB\nC\n\n\n", {0, 6}},
        IndexCase{"CtrlZ", "A\nB\n5\nX\x1AY\nZ\n7\n", {0, 6}},
        IndexCase{"LongLines", std::string(40, 'a') + "\n\n7\n" + std::string(50, 'b'), {0, 44}}),
    [](const testing::TestParamInfo<IndexCase>& param) { return std::string(param.param.name); });

// A read that fails past the record found, where a plain lookup never reads, fails no lookup
// but leaves no index; one that fails before it, or in its end test, fails the lookup.
TEST(IndexWhileReading, AFailedReadPastTheRecordFoundOnlyLeavesNoIndex) {
  const std::string text = "A\nB\n1\nC\nD\n2\n";
  struct {
    std::size_t chunk;
    int fails_from;
    core::SearchOutcome outcome;
  } const cases[] = {{7, 2, core::SearchOutcome::Found},  // the end test has its byte
                     {6, 2, core::SearchOutcome::ReadFailed},
                     {3, 2, core::SearchOutcome::ReadFailed}};
  for (const auto& c : cases) {
    testing_support::MemoryFile file(text, c.chunk);
    file.read_error = platform::ioerror::kGeneralFailure;
    file.read_fails_from = c.fails_from;
    core::TextIn reader(16);
    core::CatalogueIndex index(core::IndexKeeps::Offsets);
    bool complete = true;
    const core::CatalogueSearch search =
        core::find_raw_crc_indexing(reader, file, "1", index, complete);
    EXPECT_EQ(search.outcome, c.outcome) << "chunk " << c.chunk;
    EXPECT_FALSE(complete);
  }
}

// The index is only for a file on disk: a pipe is read afresh every time.
TEST(LookupIndex, NoneForAPipe) {
  MemorySystem system;
  system.change("quernixa.txt", kCatalogue);
  system.rereadable = false;
  system.advance(10 * kSecond);
  quernix::Quernix program(system);
  RoutineAccess::OPENBATCH(program);
  for (int i = 0; i < 2; ++i) {
    RoutineAccess::S(program) = "200";
    RoutineAccess::FINDCRC(program);
    EXPECT_EQ(RoutineAccess::lookup_road(program), LookupRoad::Afresh);
  }
}

// An answer by the index reads its record, not the catalogue in front of it.
TEST(LookupIndex, ReadsOnlyFromTheRecordFound) {
  MemorySystem system;
  std::string text;
  for (int i = 1; i <= 3000; ++i) text += fixtures::catalogue({{"N", "N.CAS", std::to_string(i)}});
  system.change("quernixa.txt", text);
  system.advance(10 * kSecond);
  quernix::Quernix program(system);
  RoutineAccess::OPENBATCH(program);
  for (const char* s : {"3000", "1"}) {
    RoutineAccess::S(program) = s;
    RoutineAccess::FINDCRC(program);
  }
  EXPECT_EQ(RoutineAccess::lookup_road(program), LookupRoad::AfreshIndexed);
  const std::uint64_t first = system.bytes_read();
  for (const char* s : {"2999", "0"}) {
    RoutineAccess::S(program) = s;
    RoutineAccess::FINDCRC(program);
    EXPECT_EQ(RoutineAccess::lookup_road(program), LookupRoad::ByIndex);
  }
  EXPECT_LT(system.bytes_read() - first, text.size() / 100);
}

}  // namespace
