// The POSIX layer's rules, called directly. The candidate rule: in a whole run the batch's lock
// refuses the batch as a candidate as well, so only this shows that the rule itself does. The
// rule for a file acted on as a whole. And the state of a file, which no run shows but in its
// speed.
#include "system/posix/platform_posix.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/catalogue_lookup.h"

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

// What the lookup compares: every change shows, and a file whose times are old is no racy one.
class FileStateOf : public testing::Test {
 protected:
  void SetUp() override {
    const int fd = ::mkstemp(name_.data());
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "A\nB\n1\n", 6), 6);
    ::close(fd);
    age(name_);
  }
  void TearDown() override { ::unlink(name_.c_str()); }

  // Times an hour back, as those of a catalogue that was written long before.
  static void age(const std::string& name) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const timespec old[2] = {{now.tv_sec - 3600, 0}, {now.tv_sec - 3600, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, name.c_str(), old, 0), 0);
  }
  platform::FileState state_of(const std::string& name, std::int64_t& now_ns) const {
    const int fd = ::open(name.c_str(), O_RDONLY);
    platform::FileState state;
    EXPECT_TRUE(platform::posix::file_state(fd, state, now_ns));
    ::close(fd);
    return state;
  }
  platform::FileState state() const {
    std::int64_t now_ns = 0;
    return state_of(name_, now_ns);
  }

  std::string name_ = testing::TempDir() + "state-XXXXXX";
};

TEST_F(FileStateOf, StaysWhileTheFileDoes) {
  std::int64_t now_ns = 0;
  const platform::FileState first = state_of(name_, now_ns);
  EXPECT_EQ(first.size, 6U);
  EXPECT_EQ(state(), first);
  // Only the modification time is an hour back; the change time is that of setting it.
  EXPECT_LT(first.modified_ns, now_ns - 3000 * std::int64_t{1'000'000'000});
  EXPECT_TRUE(core::racy(first, now_ns));
}

TEST_F(FileStateOf, ShowsAnAppendAWriteAndAReplace) {
  const platform::FileState first = state();
  {
    const int fd = ::open(name_.c_str(), O_WRONLY | O_APPEND);
    ASSERT_EQ(::write(fd, "x", 1), 1);
    ::close(fd);
  }
  age(name_);  // what shows the write below is its time, not the size
  const platform::FileState appended = state();
  EXPECT_EQ(appended.identity, first.identity);
  EXPECT_EQ(appended.size, 7U);
  {
    const int fd = ::open(name_.c_str(), O_WRONLY);
    ASSERT_EQ(::write(fd, "Z", 1), 1);
    ::close(fd);
  }
  const platform::FileState edited = state();
  EXPECT_EQ(edited.size, 7U);
  EXPECT_NE(edited.modified_ns, appended.modified_ns);
  std::string other = testing::TempDir() + "state-XXXXXX";
  const int fd = ::mkstemp(other.data());
  ASSERT_EQ(::write(fd, "A\nB\n1\nx", 7), 7);
  ::close(fd);
  ASSERT_EQ(std::rename(other.c_str(), name_.c_str()), 0);
  EXPECT_NE(state().identity, edited.identity);
}

TEST_F(FileStateOf, NoneForAPipeOrADirectory) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  platform::FileState state;
  std::int64_t now_ns = 0;
  EXPECT_FALSE(platform::posix::file_state(ends[0], state, now_ns));
  ::close(ends[0]);
  ::close(ends[1]);
  const int dir = ::open(testing::TempDir().c_str(), O_RDONLY | O_DIRECTORY);
  EXPECT_FALSE(platform::posix::file_state(dir, state, now_ns));
  ::close(dir);
}

}  // namespace
