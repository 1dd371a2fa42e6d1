/*
 * Checks when buffered lines reach their file and what a failed write does to them. The stream
 * owns a file in memory, while the fixture keeps its shared log to inspect writes and a plain
 * pointer to inject errors.
 */
#include "bufferedout.h"

#include <gtest/gtest.h>

#include "support/memory_file.h"

namespace {

using testing_support::MemoryFile;

// A batch stream on a file in memory, whose log outlives the close.
class BufferedOutTest : public testing::Test {
 protected:
  BufferedOutTest() {
    auto owned = std::make_unique<MemoryFile>();
    // The log and pointer must be taken before the move below empties `owned`.
    log = owned->log;
    file_ = owned.get();
    out.attach(std::move(owned));
  }
  MemoryFile& file() { return *file_; }

  std::shared_ptr<testing_support::FileLog> log;
  textio::BufferedOut out;

 private:
  MemoryFile* file_ = nullptr;
};

TEST_F(BufferedOutTest, WritesInLoadsOf256BytesAndTheRestAtTheClose) {
  // Five lines make 500 bytes: 256 go out at once and 244 wait for the close.
  const std::string line(98, 'x');  // 100 bytes with CR LF
  for (int i = 0; i < 5; ++i) ASSERT_EQ(out.write_line(line), 0);
  ASSERT_EQ(log->writes.size(), 1u);
  EXPECT_EQ(log->writes[0].size(), 256u);
  ASSERT_EQ(out.close(), 0);
  ASSERT_EQ(log->writes.size(), 2u);
  EXPECT_EQ(log->writes[1].size(), 244u);
  EXPECT_TRUE(log->closed);
}

TEST_F(BufferedOutTest, AFullBufferWaitsForMoreText) {
  // 254 bytes plus CR LF fill the buffer exactly, without a write.
  ASSERT_EQ(out.write_line(std::string(254, 'x')), 0);
  EXPECT_TRUE(log->writes.empty());
  ASSERT_EQ(out.close(), 0);
  EXPECT_EQ(log->written(), std::string(254, 'x') + "\r\n");
}

TEST_F(BufferedOutTest, FinishedLinesReachTheFileAtAStop) {
  for (int i = 0; i < 3; ++i)
    ASSERT_EQ(out.write_line(std::string(120, static_cast<char>('a' + i))), 0);
  out.write_finished_lines();
  std::string expected;
  for (int i = 0; i < 3; ++i) expected += std::string(120, static_cast<char>('a' + i)) + "\r\n";
  EXPECT_EQ(log->written(), expected);
  out.write_finished_lines();  // nothing twice
  EXPECT_EQ(log->written(), expected);
}

TEST_F(BufferedOutTest, AFailedWriteIsWriteFailureAndLeavesTheFileAlone) {
  file().write_error = 112;
  for (int i = 0; i < 2; ++i) ASSERT_EQ(out.write_line(std::string(100, 'x')), 0);
  // Two lines hold 204 bytes; this one would make 306 and forces the write. The file's error 112
  // comes back as 101, and later flushes write nothing even once the file works again.
  EXPECT_EQ(out.write_line(std::string(100, 'y')), 101);
  file().write_error = 0;
  out.write_finished_lines();
  EXPECT_TRUE(log->writes.empty());
}

}  // namespace
