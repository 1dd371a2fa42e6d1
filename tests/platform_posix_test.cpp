// The POSIX layer's rules, called directly. The candidate rule: in a whole run the batch's lock
// refuses the batch as a candidate as well, so only this shows that the rule itself does.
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

// The rule for a file acted on as a whole names the first rule broken, in the order the reasons
// are given to the user: what the file is, its other names, its write bits.
struct UnfitCase {
  std::string name;
  mode_t mode;
  nlink_t links;
  platform::posix::Unfit unfit;
};

void PrintTo(const UnfitCase& c, std::ostream* os) { *os << c.name; }

class ActRule : public testing::TestWithParam<UnfitCase> {};

TEST_P(ActRule, NamesTheFirstRuleBroken) {
  struct stat st = {};
  st.st_mode = GetParam().mode;
  st.st_nlink = GetParam().links;
  EXPECT_EQ(platform::posix::unfit_to_act_on(st), GetParam().unfit);
}

using platform::posix::Unfit;
INSTANTIATE_TEST_SUITE_P(
    Cases, ActRule,
    testing::Values(UnfitCase{"WritableFile", S_IFREG | 0644, 1, Unfit::None},
                    UnfitCase{"OneWriteBitIsEnough", S_IFREG | 0020, 1, Unfit::None},
                    UnfitCase{"ReadOnlyFile", S_IFREG | 0444, 1, Unfit::ReadOnly},
                    UnfitCase{"SecondName", S_IFREG | 0444, 2, Unfit::HardLinks},
                    UnfitCase{"NoNameLeft", S_IFREG | 0644, 0, Unfit::HardLinks},
                    UnfitCase{"Fifo", S_IFIFO | 0644, 1, Unfit::NotRegular},
                    UnfitCase{"Directory", S_IFDIR | 0755, 2, Unfit::NotRegular}),
    [](const auto& p) { return p.param.name; });

}  // namespace
