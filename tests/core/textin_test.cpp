#include "core/textin.h"

#include <gtest/gtest.h>

#include <array>

#include "support/fixtures.h"
#include "support/memory_file.h"

namespace {

using testing_support::MemoryFile;

// Every line up to the end of the data, as the catalogue loop reads them.
std::vector<std::string> lines_of(const std::string& data, std::size_t chunk, std::size_t buffer) {
  MemoryFile file(data, chunk);
  core::TextIn in(buffer);
  in.attach(file);
  std::vector<std::string> lines;
  for (bool at_end = false;;) {
    EXPECT_EQ(in.eof(at_end), 0);
    if (at_end) break;
    std::string line;
    EXPECT_EQ(in.read_line(line), 0);
    lines.push_back(line);
  }
  return lines;
}

struct LineCase {
  std::string name;
  std::string data;
  std::vector<std::string> lines;
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class Lines : public testing::TestWithParam<LineCase> {};

// The same lines whatever the read sizes and the buffer: ends split across reads included.
// The plain reading that the fuzzers check the catalogue lookup against gives them too.
TEST_P(Lines, AreTheSameForEveryBufferBoundary) {
  const LineCase& c = GetParam();
  EXPECT_EQ(fixtures::split_lines(c.data), c.lines) << "the plain reading";
  for (const std::size_t chunk : {1u, 2u, 3u, 7u, 4096u}) {
    for (const std::size_t buffer : {1u, 2u, 5u, 65536u}) {
      EXPECT_EQ(lines_of(c.data, chunk, buffer), c.lines)
          << "chunk " << chunk << " buffer " << buffer;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Lines,
    testing::Values(
        LineCase{"Empty", "", {}}, LineCase{"NoLineEnd", "abc", {"abc"}},
        LineCase{"Lf", "a\nb\n", {"a", "b"}}, LineCase{"CrLf", "a\r\nb\r\n", {"a", "b"}},
        LineCase{"LoneCr", "a\rb\r", {"a", "b"}}, LineCase{"CrCrLf", "a\r\r\nb", {"a", "", "b"}},
        LineCase{"LfCr", "a\n\rb", {"a", "", "b"}},
        LineCase{"EmptyLines", "\n\r\n\r", {"", "", ""}},
        LineCase{"CtrlZEndsTheData",
                 "a\nb\x1A"
                 "c\nd",
                 {"a", "b"}},
        LineCase{"CtrlZFirst",
                 "\x1A"
                 "abc",
                 {}},
        LineCase{"CtrlZAfterCr", "a\r\x1A\n", {"a"}},
        LineCase{"NulAndTabKept", std::string("a\0\tb\n", 5), {std::string("a\0\tb", 4)}}),
    [](const auto& p) { return p.param.name; });

// A record stays whole in the buffer while later reads refill it, at any buffer size.
TEST(TextIn, RecordsSurviveEveryRefill) {
  const std::string data = "first line\r\nsecond\rthird, longer than a small buffer\nA\r\nB\n\n";
  for (const std::size_t chunk : {1u, 3u, 64u}) {
    for (const std::size_t buffer : {1u, 4u, 64u, 65536u}) {
      MemoryFile file(data, chunk);
      core::TextIn in(buffer);
      in.attach(file);
      std::array<core::TextIn::Line, 3> record;
      ASSERT_EQ(in.read_record(record), 0);
      bool at_end = true;
      ASSERT_EQ(in.eof(at_end), 0);
      EXPECT_FALSE(at_end);
      EXPECT_EQ(in.text(record[0]), "first line");
      EXPECT_EQ(in.text(record[1]), "second");
      EXPECT_EQ(in.text(record[2]), "third, longer than a small buffer");
      ASSERT_EQ(in.read_record(record), 0);
      ASSERT_EQ(in.eof(at_end), 0);
      EXPECT_TRUE(at_end);
      EXPECT_EQ(in.text(record[0]), "A");
      EXPECT_EQ(in.text(record[1]), "B");
      EXPECT_EQ(in.text(record[2]), "");
    }
  }
}

// find_record takes whole buffered records by a faster road; it must stop where the plain
// loop of read_record and eof stops, with the same lines. The empty file came from the fuzzer:
// a search before the first read looked at bitmaps that held nothing yet.
struct StopCase {
  std::string name;
  std::string data;
  std::string last;
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class FindRecord : public testing::TestWithParam<StopCase> {};

TEST_P(FindRecord, StopsWhereThePlainLoopStops) {
  const std::string& data = GetParam().data;
  const std::string& last = GetParam().last;
  for (const std::size_t chunk : {1u, 2u, 5u, 64u, 4096u}) {
    for (const std::size_t buffer : {1u, 3u, 64u, 65536u}) {
      MemoryFile plain_file(data, chunk);
      core::TextIn plain(buffer);
      plain.attach(plain_file);
      std::array<core::TextIn::Line, 3> want;
      for (bool at_end = false;;) {
        ASSERT_EQ(plain.read_record(want), 0);
        ASSERT_EQ(plain.eof(at_end), 0);
        if (at_end || plain.text(want[2]) == last) break;
      }
      const bool found = plain.text(want[2]) == last;
      MemoryFile fast_file(data, chunk);
      core::TextIn fast(buffer);
      fast.attach(fast_file);
      std::array<core::TextIn::Line, 3> got;
      ASSERT_EQ(fast.find_record(got, last), 0);
      // Without a match the lines are no found record; which ones they are does not matter.
      EXPECT_EQ(fast.text(got[2]) == last, found) << "chunk " << chunk << " buffer " << buffer;
      for (std::size_t i = 0; found && i < 3; ++i) {
        EXPECT_EQ(fast.text(got[i]), plain.text(want[i]))
            << "line " << i << " chunk " << chunk << " buffer " << buffer;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FindRecord,
    testing::Values(StopCase{"EmptyFileEmptyText", "", ""}, StopCase{"EmptyFile", "", "x"},
                    StopCase{"OnlyLineEnds", "\r\n\r\n\r\n", ""},
                    StopCase{"CrLfAndLf", "a\r\nb\r\nc\r\nd\ne\nf\n", "f"},
                    StopCase{"LoneCrs", "a\rb\rc\rd\re\rf\r", "c"},
                    StopCase{"MixedEnds", "a\r\r\nb\n\rc\r\n\n", "c"},
                    StopCase{"CtrlZBeforeTheRecord",
                             "a\nb\nc\nd\x1A"
                             "e\nf\n",
                             "f"},
                    StopCase{"NotThere", "1\n2\n3\n4\n5\n6\n7\n8", "9"},
                    StopCase{"LongLineFirst", std::string(200, 'x') + "\r\n\r\n7\r\n", "7"}),
    [](const auto& p) { return p.param.name; });

// The vector search against the plain reading of every record: the same record, the same lines
// and the same place after it, for every vector loop this processor has, at every read size
// from a byte up (so that each line end and each record lies across a read somewhere) and at
// buffers too small for a record.
struct SearchCase {
  std::string name;
  std::string data;
  std::string last;
};

void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.name; }

// Records of the catalogue's shape, numbered from `first`; `crc` gives the third line of each.
std::string records(int first, int count, const std::string& end = "\r\n") {
  std::string text;
  for (int i = first; i < first + count; ++i) {
    text += "Game number " + std::to_string(i) + " (long name)" + end + "PROG" + std::to_string(i) +
            ".CAS" + end + std::to_string(7000000 + i) + end;
  }
  return text;
}

std::vector<SearchCase> search_cases() {
  const std::string many = records(0, 40);
  const std::string long_line(70000, 'x');
  return {
      {"FoundInThirdLine", many, "7000031"},
      {"FirstRecord", many, "7000000"},
      {"LastRecord", many, "7000039"},
      {"LastRecordWithoutLineEnd", many.substr(0, many.size() - 2), "7000039"},
      {"NotFound", many, "1234567"},
      {"OnlyInFirstLine", "1\n7000001\n2\n3\n4\n5\n7000001\n8\n9\n", "7000001"},
      {"OnlyInSecondLine", records(0, 5) + "a\n7000001\nb\n" + records(5, 5), "7000001"},
      {"FirstOfTwoWins", "a\nb\n55\nc\nd\n55\n", "55"},
      {"PrefixOfALongerLine", records(0, 3) + "a\nb\n123456\n" + records(3, 3) + "c\nd\n12345\n",
       "12345"},
      {"SuffixOfALongerLine", records(0, 3) + "a\nb\n012345\nc\nd\n12345", "12345"},
      {"FollowedByATab", records(0, 3) + "a\nb\n12345\t\nc\nd\n12345\r", "12345"},
      {"LfEnds", records(0, 30, "\n"), "7000017"},
      {"LoneCrEnds", records(0, 30, "\r"), "7000017"},
      {"MixedEnds", records(0, 10, "\r") + records(10, 10, "\n") + "a\r\r\nb\n\r77\r\n", "77"},
      {"EmptyLinesShiftTheRecords", records(0, 10) + "\r\n" + records(10, 10), "7000015"},
      {"EmptyLinesShiftTheRecordsBack", records(0, 10) + "\n\n" + records(10, 10), "7000015"},
      {"LfFirst", "\n7\n8\n9\na\n7\n", "7"},
      {"CrFirst", "\r7\n8\n9\na\n7\n", "7"},
      {"CrLfFirst", "\r\n7\n8\n9\na\n7\n", "7"},
      {"SingleByteText", "1\n2\n3\n4\n5\n6\n7\n8\n9\n", "9"},
      {"CtrlZBeforeTheMatch", records(0, 10) + "\x1A" + records(10, 10), "7000015"},
      {"CtrlZInTheMatchingRecord",
       records(0, 10) + "a\nb\x1A"
                        "c\n99\n",
       "99"},
      {"CtrlZRightAfterTheText", records(0, 10) + "a\nb\n99\x1A", "99"},
      {"CtrlZInTheText",
       records(0, 10) + "a\nb\n9\x1A"
                        "9\n",
       "99"},
      {"CtrlZFirst", "\x1A" + many, "7000001"},
      {"CutAfterTwoLines", records(0, 10) + "a\n99", "99"},
      {"CutAfterOneLine", records(0, 10) + "99", "99"},
      {"LongLineBefore",
       records(0, 3) + long_line + "\n" + long_line + "\r\n" + long_line + "\r" + records(3, 3) +
           "a\nb\n4321\n",
       "4321"},
      {"LongLineInTheRecord", records(0, 3) + long_line + "\nb\n4321\n", "4321"},
      {"LongText", records(0, 3) + "a\nb\n" + std::string(300, '7') + "\n", std::string(300, '7')},
      {"EmptyText", records(0, 5) + "a\nb\n\n" + records(5, 2), ""},
      {"EmptyTextAtTheEnd", records(0, 5) + "\n", ""},
      {"TextWithALineEnd", records(0, 5), "7000001\r\n"},
      {"TextWithACtrlZ", records(0, 5), "7000001\x1A"},
      {"EmptyFile", "", "5"},
  };
}

class Search : public testing::TestWithParam<SearchCase> {};

TEST_P(Search, FindsWhatThePlainReadingFinds) {
  const SearchCase& c = GetParam();
  std::vector<std::pair<const core::Skimmer*, bool>> roads = {{nullptr, true}};
  for (const core::Skimmer& skimmer : core::skimmers()) {
    roads.emplace_back(&skimmer, true);
    roads.emplace_back(&skimmer, false);
  }
  // Every read size up to 200 bytes, then a few larger ones: past that nothing new happens.
  std::vector<std::size_t> chunks;
  for (std::size_t chunk = 1; chunk <= std::min<std::size_t>(200, c.data.size() + 1); ++chunk) {
    chunks.push_back(chunk);
  }
  for (const std::size_t chunk : {4096u, 65536u, 1u << 20}) chunks.push_back(chunk);
  for (const std::size_t chunk : chunks) {
    for (const std::size_t buffer : {1u, 7u, 64u, 65536u}) {
      MemoryFile plain_file(c.data, chunk);
      core::TextIn plain(buffer);
      plain.attach(plain_file);
      std::array<core::TextIn::Line, 3> want;
      bool plain_end = false;
      for (;;) {
        ASSERT_EQ(plain.read_record(want), 0);
        ASSERT_EQ(plain.eof(plain_end), 0);
        if (plain_end || plain.text(want[2]) == c.last) break;
      }
      const std::array<std::string, 3> lines = {std::string(plain.text(want[0])),
                                                std::string(plain.text(want[1])),
                                                std::string(plain.text(want[2]))};
      const bool found = lines[2] == c.last;
      std::string plain_next;
      ASSERT_EQ(plain.read_line(plain_next), 0);
      // A file on disk is scouted first and may be read twice; a pipe is searched at once.
      for (const auto& [loop, rereadable] : roads) {
        const std::string where = std::string(loop != nullptr ? loop->name : "plain") +
                                  (rereadable ? "" : " once") + " chunk " + std::to_string(chunk) +
                                  " buffer " + std::to_string(buffer);
        MemoryFile file(c.data, chunk);
        file.can_reread = rereadable;
        core::TextIn in(buffer);
        in.use_skimmer(loop);
        in.attach(file);
        std::array<core::TextIn::Line, 3> got;
        ASSERT_EQ(in.find_record(got, c.last), 0) << where;
        // Without a match the lines are no found record; which ones they are does not matter.
        ASSERT_EQ(in.text(got[2]) == c.last, found) << where;
        for (std::size_t i = 0; found && i < 3; ++i) {
          ASSERT_EQ(in.text(got[i]), lines[i]) << where << " line " << i;
        }
        // The reading goes on from the same place.
        bool at_end = false;
        ASSERT_EQ(in.eof(at_end), 0);
        ASSERT_EQ(at_end, plain_end) << where;
        std::string next;
        ASSERT_EQ(in.read_line(next), 0);
        ASSERT_EQ(next, plain_next) << where;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Search, testing::ValuesIn(search_cases()),
                         [](const auto& p) { return p.param.name; });

// Scouting first costs a second reading of the file for each record found past the first read;
// while such finds are common, the search counts from the start at once.
TEST(TextIn, ScoutsFirstWhileFewLookupsFindTheirRecordPastTheFirstRead) {
  if (core::skimmers().empty()) GTEST_SKIP() << "no vector loop on this processor";
  const std::string data = records(0, 40);  // far longer than the buffer
  core::TextIn in(64);
  const auto seeks = [&](std::string_view last) {
    MemoryFile file(data, 64);
    in.attach(file);
    std::array<core::TextIn::Line, 3> record;
    EXPECT_EQ(in.find_record(record, last), 0);
    in.detach();
    return file.seeks;
  };
  EXPECT_EQ(seeks("7000030"), 1);  // scouted, then read again with the count
  EXPECT_EQ(seeks("7000030"), 0);  // a far find in every lookup so far: counted at once
  for (int i = 0; i < 8; ++i) EXPECT_EQ(seeks("1234567"), 0);
  EXPECT_EQ(seeks("7000030"), 1);  // two far finds in ten lookups: scouted again
}

TEST(TextIn, ARecordInTheFirstReadIsCountedWithoutReadingAgain) {
  if (core::skimmers().empty()) GTEST_SKIP() << "no vector loop on this processor";
  MemoryFile file(records(0, 40));
  core::TextIn in(65536);
  in.attach(file);
  std::array<core::TextIn::Line, 3> record;
  ASSERT_EQ(in.find_record(record, "7000030"), 0);
  EXPECT_EQ(in.text(record[0]), "Game number 30 (long name)");
  EXPECT_EQ(file.seeks, 0);
  EXPECT_EQ(file.reads, 1);
}

TEST(TextIn, ReadsGiveEmptyTextsAfterTheEndAndAtCtrlZ) {
  MemoryFile file(
      "a\x1A"
      "b");
  core::TextIn in(16);
  in.attach(file);
  std::string line;
  ASSERT_EQ(in.read_line(line), 0);
  EXPECT_EQ(line, "a");
  for (int i = 0; i < 3; ++i) {
    line = "x";
    ASSERT_EQ(in.read_line(line), 0);
    EXPECT_EQ(line, "");
  }
}

TEST(TextIn, NeverLooksPastALoneCrUntilTheNextReadNeedsIt) {
  // A console delivers the line and then waits: the CR must end the read without a further one.
  MemoryFile file("12\r", 3);
  core::TextIn in(64);
  in.attach(file);
  std::string line;
  ASSERT_EQ(in.read_line(line), 0);
  EXPECT_EQ(line, "12");
  EXPECT_EQ(file.reads, 1);
}

TEST(TextIn, SkipLineKeepsNothing) {
  MemoryFile file(std::string(100000, 'x') + "\nnext\n", 1000);
  core::TextIn in(64);
  in.attach(file);
  ASSERT_EQ(in.skip_line(), 0);
  std::string line;
  ASSERT_EQ(in.read_line(line), 0);
  EXPECT_EQ(line, "next");
}

TEST(TextIn, PassesOnAReadFailure) {
  MemoryFile file("abc");
  file.read_error = 154;
  core::TextIn in(16);
  in.attach(file);
  std::string line;
  EXPECT_EQ(in.read_line(line), 154);
  bool at_end = false;
  EXPECT_EQ(in.eof(at_end), 154);
}

}  // namespace
