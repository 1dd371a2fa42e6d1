// The POSIX layer's candidate rule, called directly: in a whole run the batch's lock refuses
// the batch as a candidate as well, so only this shows that the rule itself does.
#include "platform_posix.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

using platform::FileIdentity;
using platform::posix::may_open_as_candidate;

class CandidateRule : public testing::Test {
 protected:
  void SetUp() override {
    const int fd = ::mkstemp(name_.data());
    ASSERT_GE(fd, 0);
    ::close(fd);
    ASSERT_EQ(::stat(name_.c_str(), &st_), 0);
  }
  void TearDown() override { ::unlink(name_.c_str()); }

  std::string name_ = testing::TempDir() + "candidate-XXXXXX";
  struct stat st_ = {};
};

TEST_F(CandidateRule, TakesAWritableRegularFileThatIsNotTheBatch) {
  EXPECT_TRUE(may_open_as_candidate(st_, std::nullopt));
  EXPECT_TRUE(may_open_as_candidate(st_, FileIdentity{st_.st_dev, st_.st_ino + 1}));
}

TEST_F(CandidateRule, RefusesTheBatchItself) {
  EXPECT_FALSE(may_open_as_candidate(st_, FileIdentity{st_.st_dev, st_.st_ino}));
}

TEST_F(CandidateRule, RefusesAFileWithoutWriteBits) {
  st_.st_mode &= ~static_cast<mode_t>(0222);
  EXPECT_FALSE(may_open_as_candidate(st_, std::nullopt));
}

TEST_F(CandidateRule, RefusesADirectory) {
  struct stat dir = {};
  ASSERT_EQ(::stat(testing::TempDir().c_str(), &dir), 0);
  EXPECT_FALSE(may_open_as_candidate(dir, std::nullopt));
}

}  // namespace
