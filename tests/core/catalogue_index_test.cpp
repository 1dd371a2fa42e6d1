// The catalogue read once into an index, by the lookup's line rules.
#include "core/catalogue_index.h"

#include <gtest/gtest.h>

#include "platform/ioerror.h"
#include "support/memory_file.h"

namespace {

using core::CatalogueIndex;
using core::RecordReach;

// A record as a test writes it: its texts, first line and offset.
struct Expected {
  // A record is three lines in this order. `line` counts from 1 and `offset` from 0, both for the
  // record's first line.
  std::string full_name, file_name, raw_crc;
  std::uint64_t line, offset;
};

// `lines` counts blank lines too, including those after the last record, so it can exceed three
// times the number of records.
struct Case {
  const char* name;
  std::string text;
  std::vector<Expected> records;
  std::uint64_t lines;
};

class CatalogueIndexRead : public testing::TestWithParam<Case> {};

TEST_P(CatalogueIndexRead, RecordsAsTheLookupReadsThem) {
  const Case& c = GetParam();
  // A byte at a time as well as all at once: a CR LF cut by a read is still one line end.
  for (const std::size_t chunk : {std::size_t{1}, std::size_t{1} << 20}) {
    testing_support::MemoryFile file(c.text, chunk);
    CatalogueIndex index;
    ASSERT_EQ(index.read(file), 0);
    EXPECT_EQ(index.line_count(), c.lines);
    // Must stop the test on a mismatch, because the loop below uses the same index in `c.records`.
    ASSERT_EQ(index.size(), c.records.size()) << "chunk " << chunk;
    for (CatalogueIndex::Index i = 0; i < index.size(); ++i) {
      const core::IndexedRecord r = index.record(i);
      const Expected& e = c.records[i];
      EXPECT_EQ(r.full_name, e.full_name) << i;
      EXPECT_EQ(r.file_name, e.file_name) << i;
      EXPECT_EQ(r.raw_crc, e.raw_crc) << i;
      EXPECT_EQ(r.line, e.line) << i;
      EXPECT_EQ(r.offset, e.offset) << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, CatalogueIndexRead,
    testing::Values(
        Case{"Empty", "", {}, 0}, Case{"OnlyBlankLines", "\n\n\n\n", {{"", "", "", 1, 0}}, 4},
        Case{"MixedLineEnds",
             "Game\r\nGAME\n12\rNext\r\r\n7",
             {{"Game", "GAME", "12", 1, 0}, {"Next", "", "7", 4, 14}},
             6},
        Case{
            "PartialLastPadded", "A\nB\nC\nD\r\n", {{"A", "B", "C", 1, 0}, {"D", "", "", 4, 6}}, 4},
        Case{"BlankLinesAtTheEndAreNoRecord", "A\nB\nC\n\n\n", {{"A", "B", "C", 1, 0}}, 5},
        Case{"CtrlZEndsTheData",
             "A\nB\n5\nX\x1AY\nZ\n6\n",
             {{"A", "B", "5", 1, 0}, {"X", "", "", 4, 6}},
             4},
        Case{"BytesKeptExactly",
             std::string("\xEF\xBB\xBFN\xE1v\t\n f \n0012\0", 17),
             {{"\xEF\xBB\xBFN\xE1v\t", " f ", std::string("0012\0", 5), 1, 0}},
             3}),
    [](const testing::TestParamInfo<Case>& param) { return std::string(param.param.name); });

// The records are numbered 0 to 4, and 42 stands in 0, 2 and 4. find gives the first, and
// next_same leads from each to the next until there is none. Record 1 holds `042`, which is not
// the shortest decimal form, so no raw CRC can ever find it. Records with a CRC already taken by
// an earlier one are Shadowed. `4` finds nothing, as a part of a CRC is no match.
TEST(CatalogueIndex, FirstRecordWinsAndLaterOnesAreLinked) {
  testing_support::MemoryFile file(
      "One\nONE.CAS\n42\nBad\nBAD\n042\nTwo\nTWO.CAS\n42\n"
      "Other\nO\n7\nThree\nTHREE.CAS\n42\n");
  CatalogueIndex index;
  ASSERT_EQ(index.read(file), 0);
  ASSERT_EQ(index.find("42"), 0U);
  EXPECT_EQ(index.next_same(0), 2U);
  EXPECT_EQ(index.next_same(2), 4U);
  EXPECT_FALSE(index.next_same(4));
  EXPECT_FALSE(index.find("4"));
  EXPECT_EQ(index.find("7"), 3U);
  EXPECT_EQ(index.reach(0), RecordReach::Findable);
  EXPECT_EQ(index.reach(1), RecordReach::NeverFound);
  EXPECT_EQ(index.reach(2), RecordReach::Shadowed);
  EXPECT_EQ(index.reach(3), RecordReach::Findable);
}

// The system's error comes back unchanged, and a failed index answers like an empty one.
TEST(CatalogueIndex, AReadFailureLeavesItEmpty) {
  testing_support::MemoryFile file("A\nB\n1\n");
  file.read_error = platform::ioerror::kAccessDenied;
  CatalogueIndex index;
  EXPECT_EQ(index.read(file), platform::ioerror::kAccessDenied);
  EXPECT_EQ(index.size(), 0U);
  EXPECT_FALSE(index.find("1"));
}

// 2147483647 is the largest value taken; one more is refused, as is a number too long for 32 bits.
// Signs, blanks and leading zeros are refused too, so that one value has one text.
TEST(RawCrcValue, OnlyTheShortestDecimalFormOfAPositive32BitValue) {
  EXPECT_EQ(core::raw_crc_value("1"), 1);
  EXPECT_EQ(core::raw_crc_value("2147483647"), 2147483647);
  for (const char* text : {"", "0", "01", "+1", "-1", "1 ", "2147483648", "99999999999", "1a"}) {
    EXPECT_FALSE(core::raw_crc_value(text)) << text;
  }
}

}  // namespace
