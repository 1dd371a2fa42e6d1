// The look before the open: only a regular file is opened, and it is the file looked at, also
// when a FIFO or a device is put under its name between the look and the open.
#include "system/posix/posix_open.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "system/posix/platform_posix.h"

namespace {

namespace fs = std::filesystem;
using platform::posix::FdGuard;
using platform::posix::Links;
using platform::posix::Look;

void write_file(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

void make_fifo(const fs::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); }

// The bytes of an open descriptor, from its start.
std::string bytes_of(int fd) {
  std::string bytes(64, '\0');
  const ssize_t n = ::pread(fd, bytes.data(), bytes.size(), 0);
  bytes.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return bytes;
}

class LookFolder : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = testing::TempDir() + "look-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path dir_;
};

struct LookCase {
  std::string name;
  std::function<void(const fs::path& dir)> make;  // makes dir/X
  Links links;
  platform::IoResult look;  // what the look gives
  platform::IoResult open;  // then what the open gives
};

void PrintTo(const LookCase& c, std::ostream* os) { *os << c.name; }

class Opens : public LookFolder, public testing::WithParamInterface<LookCase> {};

TEST_P(Opens, OnlyARegularFile) {
  const LookCase& c = GetParam();
  c.make(dir_);
  Look look;
  ASSERT_EQ(look.take(dir_ / "X", c.links), c.look);
  if (c.look != 0) return;
  int fd = -1;
  EXPECT_EQ(look.open_read_write(fd), c.open);  // a FIFO opened for reading would block here
  if (c.open != 0) return;
  const FdGuard opened(fd);
  EXPECT_EQ(bytes_of(fd), "image");
  EXPECT_EQ(::fcntl(fd, F_GETFL) & O_ACCMODE, O_RDWR);
}

void image(const fs::path& dir) { write_file(dir / "X", "image"); }
void link_to_image(const fs::path& dir) {
  write_file(dir / "T", "image");
  fs::create_symlink("T", dir / "X");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Opens,
    testing::Values(
        LookCase{"RegularFile", image, Links::Follow, 0, 0},
        LookCase{"RegularFileNotFollowing", image, Links::DoNotFollow, 0, 0},
        LookCase{"Fifo", [](const fs::path& dir) { make_fifo(dir / "X"); }, Links::Follow, 0, 5},
        LookCase{"Directory", [](const fs::path& dir) { fs::create_directory(dir / "X"); },
                 Links::Follow, 0, 5},
        LookCase{"Missing", [](const fs::path&) {}, Links::Follow, 2, 0},
        LookCase{"LinkToADevice",
                 [](const fs::path& dir) { fs::create_symlink("/dev/null", dir / "X"); },
                 Links::Follow, 0, 5},
        LookCase{"LinkToAFileFollowed", link_to_image, Links::Follow, 0, 0},
        LookCase{"LinkToAFileNotFollowed", link_to_image, Links::DoNotFollow, 0, 5},
        LookCase{"DanglingLinkFollowed",
                 [](const fs::path& dir) { fs::create_symlink("gone", dir / "X"); }, Links::Follow,
                 2, 0}),
    [](const auto& p) { return p.param.name; });

// The swap comes exactly between the look and the open: what is opened is the file looked at,
// and what was put under the name is never opened.
TEST_F(LookFolder, ASwapAfterTheLookReachesNothingElse) {
  for (const bool device : {false, true}) {
    SCOPED_TRACE(device ? "a link to a device swapped in" : "a FIFO swapped in");
    write_file(dir_ / "X", "image");
    Look look;
    ASSERT_EQ(look.take(dir_ / "X", Links::Follow), 0);
    if (device) {
      fs::create_symlink("/dev/null", dir_ / "S");
    } else {
      make_fifo(dir_ / "S");
    }
    // Every open of the FIFO would be seen here (/dev/null others open all the time).
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    const FdGuard watching(watch);
    if (!device) {
      ASSERT_GE(::inotify_add_watch(watch, (dir_ / "S").c_str(), IN_OPEN), 0);
    }
    fs::rename(dir_ / "S", dir_ / "X");
    int fd = -1;
    ASSERT_EQ(look.open_read_write(fd), 0);
    const FdGuard opened(fd);
    EXPECT_EQ(bytes_of(fd), "image");
    struct stat st;
    ASSERT_EQ(::fstat(fd, &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_ino, look.status().st_ino);
    char events[4096];
    EXPECT_LT(::read(watch, events, sizeof events), 0) << "the FIFO swapped in was opened";
    fs::remove(dir_ / "X");
  }
}

}  // namespace

namespace {

// The same road for reading only, as a companion program opens an image: a file without a
// write bit opens, a FIFO is still never opened, and a refusal keeps the system's error.
TEST_F(LookFolder, ReadOnlyOpensAReadOnlyFileAndKeepsTheSystemsError) {
  write_file(dir_ / "X", "image");
  fs::permissions(dir_ / "X", fs::perms::owner_read);
  Look look;
  ASSERT_EQ(look.take(dir_ / "X", Links::DoNotFollow), 0);
  int fd = -1;
  ASSERT_EQ(look.open_read_only(fd), 0);
  const FdGuard opened(fd);
  EXPECT_EQ(bytes_of(fd), "image");
  EXPECT_EQ(::fcntl(fd, F_GETFL) & O_ACCMODE, O_RDONLY);

  make_fifo(dir_ / "F");
  ASSERT_EQ(look.take(dir_ / "F", Links::Follow), 0);
  EXPECT_NE(look.open_read_only(fd), 0);
  EXPECT_EQ(look.system_error(), 0);  // refused by the look itself

  EXPECT_NE(look.take(dir_ / "missing", Links::Follow), 0);
  EXPECT_EQ(look.system_error(), ENOENT);
}

}  // namespace
