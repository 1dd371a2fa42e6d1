/*
 * Runs the batch stream against a file in memory and checks the writes it receives. Lines are held
 * until the next would take the buffer past 256 bytes, CR LF included, so a write ends at a line
 * end; a longer line goes out on its own. After a failed write the file is cut back to where that
 * write began, and later lines get 101.
 */
#include "quernix/bufferedout.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "support/memory_file.h"

namespace {

using testing_support::MemoryFile;

// A batch stream on a file in memory, whose log outlives the close.
class BufferedOutTest : public testing::Test {
 protected:
  BufferedOutTest() {
    auto owned = std::make_unique<MemoryFile>();
    log = owned->log;
    // Taken before the move, which leaves `owned` null; the stream owns the file and this pointer
    // only borrows it.
    file_ = owned.get();
    out.attach(std::move(owned));
  }
  MemoryFile& file() { return *file_; }

  std::shared_ptr<testing_support::FileLog> log;
  platform::BufferedOut out;

 private:
  MemoryFile* file_ = nullptr;
};

// Line `i` of a sequence: `size` bytes of one letter, so that a misplaced byte shows.
std::string line_text(std::size_t i, std::size_t size) {
  return std::string(size, static_cast<char>('a' + i % 26));
}

std::vector<std::size_t> sizes_of(const std::vector<std::string>& writes) {
  std::vector<std::size_t> sizes;
  for (const auto& w : writes) sizes.push_back(w.size());
  return sizes;
}

struct LoadCase {
  std::string name;
  std::vector<std::size_t> lines;         // text sizes, without the CR LF
  std::vector<std::size_t> before_close;  // the sizes of the writes before the close
  std::vector<std::size_t> at_close;      // and of the close's write
};

void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

class BufferLoads : public BufferedOutTest, public testing::WithParamInterface<LoadCase> {};

TEST_P(BufferLoads, HandOverWholeLinesOnly) {
  const LoadCase& c = GetParam();
  std::string expected;
  for (std::size_t i = 0; i < c.lines.size(); ++i) {
    const std::string text = line_text(i, c.lines[i]);
    ASSERT_EQ(out.write_line(text), 0);
    expected += text + "\r\n";
  }
  EXPECT_EQ(sizes_of(log->writes), c.before_close);
  // Splits the log: the writes up to here were forced by lines, the rest belong to the close.
  const std::size_t handed = log->writes.size();
  ASSERT_EQ(out.close(), 0);
  EXPECT_EQ(
      sizes_of({log->writes.begin() + static_cast<std::ptrdiff_t>(handed), log->writes.end()}),
      c.at_close);
  for (const auto& w : log->writes) EXPECT_TRUE(w.ends_with("\r\n")) << w.size();
  EXPECT_EQ(log->written(), expected);
  EXPECT_TRUE(log->closed);
}

// Five lines of 98 take 100 bytes each with CR LF: a third would make 300, so 200 goes out twice
// and 100 is left for the close. A line of 254 fills the buffer to 256 and still waits; one of 255
// makes 257 and goes at once.
INSTANTIATE_TEST_SUITE_P(
    Cases, BufferLoads,
    testing::Values(
        LoadCase{"LinesThatDoNotFitWaitForTheNextLoad", {98, 98, 98, 98, 98}, {200, 200}, {100}},
        LoadCase{"AFullBufferWaitsForMoreText", {254}, {}, {256}},
        LoadCase{"AFullBufferGoesWhenMoreFollows", {254, 0}, {256}, {2}},
        LoadCase{"LinesThatFillItExactly", {100, 150}, {}, {254}},
        LoadCase{"EmptyLinesFillItToo", std::vector<std::size_t>(129, 0), {256}, {2}},
        LoadCase{"ALineOneByteTooLongGoesAlone", {255}, {257}, {}},
        LoadCase{"ALongLineFollowsTheHeldLines", {98, 300, 10}, {100, 302}, {12}},
        LoadCase{"LongLinesInARow", {1000, 4000}, {1002, 4002}, {}},
        LoadCase{"NoLinesNoWrite", {}, {}, {}}),
    [](const auto& p) { return p.param.name; });

struct FailureCase {
  std::string name;
  std::vector<std::size_t> lines;
  // Counted from 1, the close's write included.
  int fail_at;               // the write that fails
  std::size_t fail_keeps;    // how much of it reached the file
  std::size_t failing_line;  // the write_line that reports the failure (lines.size(): the close)
  std::size_t file_lines;    // the lines the file is left with
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class FailedWrites : public BufferedOutTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(FailedWrites, CutTheFileBackToItsLastWholeLine) {
  const FailureCase& c = GetParam();
  file().fail_at = c.fail_at;
  file().fail_keeps = c.fail_keeps;
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < c.lines.size(); ++i) texts.push_back(line_text(i, c.lines[i]));
  std::size_t i = 0;
  for (; i < texts.size(); ++i) {
    if (out.write_line(texts[i]) != 0) break;
  }
  // Every line was accepted, so the failure has to come from the close; `i` then equals
  // lines.size(), as failing_line expects.
  if (i == texts.size()) {
    EXPECT_EQ(out.close(), 101);
  }
  EXPECT_EQ(i, c.failing_line);
  std::string expected;
  for (std::size_t k = 0; k < c.file_lines; ++k) expected += texts[k] + "\r\n";
  EXPECT_EQ(log->written(), expected);
  // Nothing more reaches the file, neither at a stop nor from later lines.
  out.write_finished_lines();
  EXPECT_EQ(out.write_line("x"), 101);
  EXPECT_EQ(log->written(), expected);
}

// In SecondLoadAtALineEnd each line takes 102 bytes, so the fifth forces out the second load of
// 204. Its first line reaches the file whole, yet only the first load's two lines stay, because
// the cut goes back to the start of the failed write.
INSTANTIATE_TEST_SUITE_P(
    Cases, FailedWrites,
    testing::Values(FailureCase{"FirstLoadNothingKept", {100, 100, 100}, 1, 0, 2, 0},
                    FailureCase{"FirstLoadMidLine", {100, 100, 100}, 1, 150, 2, 0},
                    FailureCase{"SecondLoadAtALineEnd", {100, 100, 100, 100, 100}, 2, 102, 4, 2},
                    FailureCase{"LongLineMidWay", {50, 300}, 2, 299, 1, 1},
                    FailureCase{"AtTheClose", {100, 10}, 1, 50, 2, 0},
                    FailureCase{"AtTheCloseAfterALoad", {200, 100}, 2, 101, 2, 1}),
    [](const auto& p) { return p.param.name; });

TEST_F(BufferedOutTest, FinishedLinesReachTheFileAtAStop) {
  // Each line takes 122 bytes: the third does not fit after 244, so only that one is left for the
  // stop.
  for (std::size_t i = 0; i < 3; ++i) ASSERT_EQ(out.write_line(line_text(i, 120)), 0);
  out.write_finished_lines();
  std::string expected;
  for (std::size_t i = 0; i < 3; ++i) expected += line_text(i, 120) + "\r\n";
  EXPECT_EQ(log->written(), expected);
  out.write_finished_lines();  // nothing twice
  EXPECT_EQ(log->written(), expected);
}

TEST_F(BufferedOutTest, AFailedWriteAtAStopCutsBackToo) {
  ASSERT_EQ(out.write_line(line_text(0, 200)), 0);
  ASSERT_EQ(out.write_line(line_text(1, 100)), 0);  // the first line goes
  // The second write is the one at the stop, as 202 and 102 bytes did not fit together. The cut to
  // 202 drops the 40 bytes kept.
  file().fail_at = 2;
  file().fail_keeps = 40;
  out.write_finished_lines();
  EXPECT_EQ(log->written(), line_text(0, 200) + "\r\n");
  EXPECT_EQ(log->truncations, std::vector<std::uint64_t>{202});
}

TEST_F(BufferedOutTest, AFailedWriteIsWriteFailureAndLeavesTheFileAlone) {
  // Two lines of 102 bytes fit, so the third forces the first write; the file's 112 comes back as
  // 101.
  file().write_error = 112;
  for (int i = 0; i < 2; ++i) ASSERT_EQ(out.write_line(std::string(100, 'x')), 0);
  EXPECT_EQ(out.write_line(std::string(100, 'y')), 101);
  // The file would take writes again from here, so the empty log shows that the stream itself
  // stays stopped.
  file().write_error = 0;
  out.write_finished_lines();
  EXPECT_TRUE(log->writes.empty());
  EXPECT_EQ(log->written(), "");
}

}  // namespace
