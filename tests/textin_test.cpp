#include "textin.h"

#include <gtest/gtest.h>

#include <array>

#include "support/fixtures.h"
#include "support/memory_file.h"

namespace {

using testing_support::MemoryFile;

// Every line up to the end of the data, as the catalogue loop reads them.
std::vector<std::string> lines_of(const std::string& data, std::size_t chunk, std::size_t buffer) {
  MemoryFile file(data, chunk);
  textio::TextIn in(buffer);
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
      textio::TextIn in(buffer);
      in.attach(file);
      std::array<textio::TextIn::Line, 3> record;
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
TEST(TextIn, FindRecordStopsWhereThePlainLoopStops) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", ""},
      {"", "x"},
      {"\r\n\r\n\r\n", ""},
      {"a\r\nb\r\nc\r\nd\ne\nf\n", "f"},
      {"a\rb\rc\rd\re\rf\r", "c"},
      {"a\r\r\nb\n\rc\r\n\n", "c"},
      {"a\nb\nc\nd\x1A"
       "e\nf\n",
       "f"},
      {"1\n2\n3\n4\n5\n6\n7\n8", "9"},
      {std::string(200, 'x') + "\r\n\r\n7\r\n", "7"},
  };
  for (const auto& [data, last] : cases) {
    for (const std::size_t chunk : {1u, 2u, 5u, 64u, 4096u}) {
      for (const std::size_t buffer : {1u, 3u, 64u, 65536u}) {
        MemoryFile plain_file(data, chunk);
        textio::TextIn plain(buffer);
        plain.attach(plain_file);
        std::array<textio::TextIn::Line, 3> want;
        for (bool at_end = false;;) {
          ASSERT_EQ(plain.read_record(want), 0);
          ASSERT_EQ(plain.eof(at_end), 0);
          if (at_end || plain.text(want[2]) == last) break;
        }
        MemoryFile fast_file(data, chunk);
        textio::TextIn fast(buffer);
        fast.attach(fast_file);
        std::array<textio::TextIn::Line, 3> got;
        ASSERT_EQ(fast.find_record(got, last), 0);
        for (std::size_t i = 0; i < 3; ++i) {
          EXPECT_EQ(fast.text(got[i]), plain.text(want[i]))
              << "line " << i << " chunk " << chunk << " buffer " << buffer;
        }
      }
    }
  }
}

TEST(TextIn, ReadsGiveEmptyTextsAfterTheEndAndAtCtrlZ) {
  MemoryFile file(
      "a\x1A"
      "b");
  textio::TextIn in(16);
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
  textio::TextIn in(64);
  in.attach(file);
  std::string line;
  ASSERT_EQ(in.read_line(line), 0);
  EXPECT_EQ(line, "12");
  EXPECT_EQ(file.reads, 1);
}

TEST(TextIn, SkipLineKeepsNothing) {
  MemoryFile file(std::string(100000, 'x') + "\nnext\n", 1000);
  textio::TextIn in(64);
  in.attach(file);
  ASSERT_EQ(in.skip_line(), 0);
  std::string line;
  ASSERT_EQ(in.read_line(line), 0);
  EXPECT_EQ(line, "next");
}

TEST(TextIn, PassesOnAReadFailure) {
  MemoryFile file("abc");
  file.read_error = 154;
  textio::TextIn in(16);
  in.attach(file);
  std::string line;
  EXPECT_EQ(in.read_line(line), 154);
  bool at_end = false;
  EXPECT_EQ(in.eof(at_end), 154);
}

}  // namespace
