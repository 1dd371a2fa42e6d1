// The catalogue search: the record it stops at, and whether a raw CRC's records name a file.
#include "core/catalogue_search.h"

#include <gtest/gtest.h>

#include <string>

#include "core/textin.h"
#include "support/fixtures.h"
#include "support/memory_file.h"

namespace {

using core::NameOutcome;
using core::SearchOutcome;
using fixtures::catalogue;

// The raw CRC 7 stands in two records.
const std::string kCatalogue = catalogue({{"Egy", "EGY.CAS", "7"},
                                          {"Ketto", "KETTO.CAS", "256"},
                                          {"Harom", "Harom.cas", "7"},
                                          {"Negy", "\xC1.CAS", "9"}});

// One search through a catalogue text. `searched` is a string, not a number, because the CRC is
// compared as text.
struct SearchCase {
  std::string name;
  std::string text;
  std::string searched;
  SearchOutcome outcome;
  core::CatalogueRecord record;
};

void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.name; }

class Searches : public testing::TestWithParam<SearchCase> {};

// Runs find_raw_crc on a file that the test keeps: the search reads it but must not close it.
TEST_P(Searches, StopAtTheFirstMatch) {
  const SearchCase& c = GetParam();
  // Five bytes a read and a 32-byte buffer, both shorter than the catalogue, so that lines are cut
  // at read and buffer ends and have to be joined again.
  testing_support::MemoryFile file(c.text, 5);
  core::TextIn reader(32);
  const core::CatalogueSearch found = core::find_raw_crc(reader, file, c.searched);
  EXPECT_EQ(found.outcome, c.outcome);
  EXPECT_EQ(found.error, 0);
  // Without a match, the record is the one read last or empty: only a found one counts.
  if (c.outcome == SearchOutcome::Found) {
    EXPECT_EQ(found.record.full_name, c.record.full_name);
    EXPECT_EQ(found.record.file_name, c.record.file_name);
    EXPECT_EQ(found.record.raw_crc, c.record.raw_crc);
  }
  EXPECT_FALSE(file.log->closed);
}

// `7` stops at Egy although Harom has the same CRC. `07` finds nothing, since the texts differ
// even if the values do not. The last line counts without a line end. In the last case the text
// ends after `B`, so that record's file name and CRC read as empty, and an empty search text
// matches it.
INSTANTIATE_TEST_SUITE_P(
    Cases, Searches,
    testing::Values(
        SearchCase{"First", kCatalogue, "7", SearchOutcome::Found, {"Egy", "EGY.CAS", "7"}},
        SearchCase{
            "Middle", kCatalogue, "256", SearchOutcome::Found, {"Ketto", "KETTO.CAS", "256"}},
        SearchCase{"LastWithoutLineEnd",
                   "A\nA.CAS\n1\nB\nB.CAS\n2",
                   "2",
                   SearchOutcome::Found,
                   {"B", "B.CAS", "2"}},
        SearchCase{"NoneGivesTheLastRecord",
                   kCatalogue,
                   "8",
                   SearchOutcome::NotFound,
                   {"Harom", "Harom.cas", "7"}},
        SearchCase{"ALeadingZeroDiffers",
                   kCatalogue,
                   "07",
                   SearchOutcome::NotFound,
                   {"Harom", "Harom.cas", "7"}},
        SearchCase{"EmptyTextFindsMissingLines",
                   "A\nA.CAS\n1\nB\n",
                   "",
                   SearchOutcome::Found,
                   {"B", "", ""}}),
    [](const auto& p) { return p.param.name; });

// A refused read must not pass for NotFound, which would tell the caller that the catalogue lacks
// the CRC.
TEST(Search, AFailedReadGivesItsError) {
  testing_support::MemoryFile file(kCatalogue);
  file.read_error = 5;
  core::TextIn reader(32);
  const core::CatalogueSearch found = core::find_raw_crc(reader, file, "7");
  EXPECT_EQ(found.outcome, SearchOutcome::ReadFailed);
  EXPECT_EQ(found.error, 5);
}

// `raw_crc` picks the records and `file_name` is looked for among them. The name is given as
// UTF-8, while the catalogue holds code page 1250.
struct NameCase {
  std::string name;
  std::string raw_crc;
  std::string file_name;
  NameOutcome outcome;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class Names : public testing::TestWithParam<NameCase> {};

// Unlike find_raw_crc, any_record_names goes on past the first record of the CRC. For `7` and
// `HAROM.CAS` it meets EGY.CAS, does not stop there, passes the record of 256 and finds
// `Harom.cas`.
TEST_P(Names, AreLookedForInEveryRecordOfTheRawCrc) {
  const NameCase& c = GetParam();
  testing_support::MemoryFile file(kCatalogue, 5);
  core::TextIn reader(32);
  const core::NameSearch named = core::any_record_names(reader, file, c.raw_crc, c.file_name);
  EXPECT_EQ(named.outcome, c.outcome);
  EXPECT_EQ(named.error, 0);
}

// A name must belong to the CRC asked for: KETTO.CAS is in the catalogue, but under 256, so it
// does not count for 7. Letter case is ignored for accented letters too: UTF-8 C3 A1 is á, 0xE1 in
// the code page, and matches the record's 0xC1. The accent itself is not ignored, so `A` does not
// match. A lone 0xE1 before a dot is not valid UTF-8, so it is taken as the code page byte and
// matches as well.
INSTANTIATE_TEST_SUITE_P(
    Cases, Names,
    testing::Values(NameCase{"FirstRecord", "7", "EGY.CAS", NameOutcome::Named},
                    NameCase{"LaterRecordOfTheSameCrc", "7", "HAROM.CAS", NameOutcome::Named},
                    NameCase{"LettersInEitherCase", "7", "egy.Cas", NameOutcome::Named},
                    NameCase{"NameOfAnotherCrc", "7", "KETTO.CAS", NameOutcome::NotNamed},
                    NameCase{"CrcInNoRecord", "8", "EGY.CAS", NameOutcome::NotNamed},
                    // The record's 0xC1 is Á in code page 1250; the file's name is UTF-8.
                    NameCase{"AccentedLetterSame", "9", "\xC3\x81.cas", NameOutcome::Named},
                    NameCase{"AccentedLetterInEitherCase", "9", "\xC3\xA1.cas", NameOutcome::Named},
                    NameCase{"AccentDropped", "9", "A.CAS", NameOutcome::NotNamed},
                    // A name that is not UTF-8 stands for its bytes.
                    NameCase{"NotUtf8ByItsBytes", "9", "\xE1.cas", NameOutcome::Named}),
    [](const auto& p) { return p.param.name; });

// The name does stand in this catalogue, so the outcome shows that an unread file is reported as a
// failure and not as NotNamed.
TEST(Names, AFailedReadGivesItsError) {
  testing_support::MemoryFile file(kCatalogue);
  file.read_error = 5;
  core::TextIn reader(32);
  const core::NameSearch named = core::any_record_names(reader, file, "7", "EGY.CAS");
  EXPECT_EQ(named.outcome, NameOutcome::ReadFailed);
  EXPECT_EQ(named.error, 5);
}

}  // namespace
