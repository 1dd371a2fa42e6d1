#include "bufferedout.h"

#include <gtest/gtest.h>

#include "support/memory_file.h"

namespace {

using testing_support::MemoryFile;

TEST(BufferedOut, WritesInLoadsOf256BytesAndTheRestAtTheClose) {
  auto owned = std::make_unique<MemoryFile>();
  MemoryFile& file = *owned;
  const auto log = file.log;
  textio::BufferedOut out;
  out.attach(std::move(owned));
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
  EXPECT_EQ(out.write_line(std::string(100, 'y')), 101);
  file.write_error = 0;
  out.write_finished_lines();
  EXPECT_TRUE(log->writes.empty());
}

}  // namespace
