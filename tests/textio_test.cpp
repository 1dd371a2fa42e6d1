/*
 * Checks the line reader and the buffered line writer against in-memory files that count reads,
 * record writes and fail on request. A reader is attached to a file, then asked for eof before
 * each line, because a read past the end also returns 0 and gives an empty text. The writer takes
 * over its file, gathers lines with CR LF in a 256-byte buffer and passes them on when more text
 * overflows it, at the close or when asked for the finished lines. Calls that can fail return 0 or
 * an error number.
 */
#include "textio.h"

#include <gtest/gtest.h>

#include "support/memory_file.h"

namespace {

using testing_support::MemoryFile;

// Every line up to the end of the data, as the catalogue loop reads them.
std::vector<std::string> lines_of(const std::string& data, std::size_t chunk, std::size_t buffer) {
  // chunk is how much one read of the file may deliver and buffer is the reader's own size, so the
  // two boundaries can fall at different places.
  MemoryFile file(data, chunk);
  textio::TextIn in(buffer);
  in.attach(file);
  std::vector<std::string> lines;
  for (bool at_end = false;;) {
    // Only eof can tell an empty last line from the end, so it has to come before each read.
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

// gtest finds this by the argument's type and prints the name instead of the raw struct.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class Lines : public testing::TestWithParam<LineCase> {};

// The same lines whatever the read sizes and the buffer: ends split across reads included.
TEST_P(Lines, AreTheSameForEveryBufferBoundary) {
  const LineCase& c = GetParam();
  for (const std::size_t chunk : {1u, 2u, 3u, 7u, 4096u}) {
    for (const std::size_t buffer : {1u, 2u, 5u, 65536u}) {
      EXPECT_EQ(lines_of(c.data, chunk, buffer), c.lines)
          << "chunk " << chunk << " buffer " << buffer;
    }
  }
}

// A CR takes a directly following LF with it; otherwise each ends a line alone. So "a\r\r\nb"
// gives "a", "" and "b", and "\n\r\n\r" is LF, CR LF, CR: three empty lines. Ctrl-Z (0x1A) ends
// the data, whatever follows. The literals are split after \x1A because a following "c" or "a"
// would be read as another hex digit, and the NUL case passes its length because the text would
// otherwise stop at the NUL.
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
    // Filled beforehand, so that only a read that clears the text can pass.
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
  // The skipped line is far longer than the 64-byte buffer, so the skip has to go through many
  // refills and still stop right after the LF.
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

TEST(BufferedOut, WritesInLoadsOf256BytesAndTheRestAtTheClose) {
  auto owned = std::make_unique<MemoryFile>();
  MemoryFile& file = *owned;
  const auto log = file.log;
  textio::BufferedOut out;
  out.attach(std::move(owned));
  // Two lines make 200 bytes, and the third overflows the buffer: 256 bytes go out and 44 stay.
  // Two more lines bring that to 244, which the close writes.
  const std::string line(98, 'x');  // 100 bytes with CR LF
  for (int i = 0; i < 5; ++i) ASSERT_EQ(out.write_line(line), 0);
  ASSERT_EQ(log->writes.size(), 1u);
  EXPECT_EQ(log->writes[0].size(), 256u);
  ASSERT_EQ(out.close(), 0);
  ASSERT_EQ(log->writes.size(), 2u);
  EXPECT_EQ(log->writes[1].size(), 244u);
  EXPECT_TRUE(log->closed);
}

TEST(BufferedOut, AFullBufferWaitsForMoreText) {
  auto owned = std::make_unique<MemoryFile>();
  MemoryFile& file = *owned;
  const auto log = file.log;
  textio::BufferedOut out;
  out.attach(std::move(owned));
  // 254 characters and CR LF fill the 256 bytes exactly, which alone must not cause a write.
  ASSERT_EQ(out.write_line(std::string(254, 'x')), 0);
  EXPECT_TRUE(log->writes.empty());
  ASSERT_EQ(out.close(), 0);
  EXPECT_EQ(log->written(), std::string(254, 'x') + "\r\n");
}

TEST(BufferedOut, FinishedLinesReachTheFileAtAStop) {
  auto owned = std::make_unique<MemoryFile>();
  MemoryFile& file = *owned;
  const auto log = file.log;
  textio::BufferedOut out;
  out.attach(std::move(owned));
  // Three lines of 122 bytes are 366: 256 go out during the third line, and the other 110 wait for
  // the call below.
  for (int i = 0; i < 3; ++i)
    ASSERT_EQ(out.write_line(std::string(120, static_cast<char>('a' + i))), 0);
  out.write_finished_lines();
  std::string expected;
  for (int i = 0; i < 3; ++i) expected += std::string(120, static_cast<char>('a' + i)) + "\r\n";
  EXPECT_EQ(log->written(), expected);
  out.write_finished_lines();  // nothing twice
  EXPECT_EQ(log->written(), expected);
}

TEST(BufferedOut, AFailedWriteIsWriteFailureAndLeavesTheFileAlone) {
  auto owned = std::make_unique<MemoryFile>();
  MemoryFile& file = *owned;
  const auto log = file.log;
  file.write_error = 112;
  textio::BufferedOut out;
  out.attach(std::move(owned));
  for (int i = 0; i < 2; ++i) ASSERT_EQ(out.write_line(std::string(100, 'x')), 0);
  // The first two lines take 204 bytes, so the file's error 112 first shows here, and the caller
  // gets 101 in its place.
  EXPECT_EQ(out.write_line(std::string(100, 'y')), 101);
  // The file would accept writes again, yet the text left from the failed write must not be sent
  // later.
  file.write_error = 0;
  out.write_finished_lines();
  EXPECT_TRUE(log->writes.empty());
}

}  // namespace
