// quernix-torol against a user who may write the folder: names swapped while it acts, and runs
// killed in the middle of a copy. Every round checks that only the checked file went.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "e2e/harness.h"
#include "e2e/torol_cases.h"
#include "support/fixtures.h"
#include "support/report_texts.h"

namespace e2e {
namespace {
namespace fs = std::filesystem;

constexpr std::string_view kKept = "a file worth keeping\n";

// A run of quernix-torol while `a` and `b` are swapped. The swapping starts once the program
// has started: the suite forks no child while a thread of its own runs.
Outcome torol_while_swapping(const Sandbox& box, const std::vector<std::string>& args,
                             const fs::path& a, const fs::path& b) {
  RunOptions options;
  options.command = {QUERNIX_TOROL_BINARY};
  options.capture = "torol";
  Running running(box, args, options);
  const Swapper swapper(a, b);
  return running.finish();
}

// A file's bytes, read at once: the images here are large.
std::string bytes_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes(fs::file_size(path), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

// The entries of `top` and of the folders in it, with their bytes; a folder as "/".
std::vector<std::pair<std::string, std::string>> contents(const fs::path& top) {
  std::vector<std::pair<std::string, std::string>> found;
  for (const auto& entry : fs::recursive_directory_iterator(top)) {
    const std::string name = fs::relative(entry.path(), top).string();
    found.emplace_back(name, entry.is_directory() ? "/" : bytes_of(entry.path()));
  }
  std::sort(found.begin(), found.end());
  return found;
}

struct RaceCase {
  std::string label;
  std::vector<std::string> args;
  bool across = false;  // --move-to a folder on another file system
};

void PrintTo(const RaceCase& c, std::ostream* os) { *os << c.label; }

class TorolRace : public testing::TestWithParam<RaceCase> {};

// Enough rounds that the swap lands at every step now and then, few enough for seconds.
constexpr int kRounds = 150;

TEST_P(TorolRace, OnlyTheCheckedFileGoes) {
  if (mixed_run()) GTEST_SKIP() << kMixed;
  if (torol_on_windows()) GTEST_SKIP() << kLinuxRenames;
  const RaceCase& c = GetParam();
  int acted = 0;
  int bad = 0;
  std::string first_bad;
  for (int round = 0; round < kRounds; ++round) {
    Sandbox box;
    const OtherFileSystem other(box);
    if (c.across && !other.folder()) GTEST_SKIP() << OtherFileSystem::kMissing;
    const fs::path into = c.across ? *other.folder() : box.work() / "kept";
    if (!c.across) box.make_directory("kept");
    box.write("quernixa.txt", fixtures::catalogue({kGame}));
    box.write("GAME.CAS", fixtures::game_image());
    box.write("KEEP.CAS", kKept);
    box.write("torol.bat", "DEL \"GAME.CAS\"\r\n");
    std::vector<std::string> args = c.args;
    if (args.back() == "--move-to") args.push_back(into.string());
    const Outcome outcome =
        torol_while_swapping(box, args, box.work() / "GAME.CAS", box.work() / "KEEP.CAS");
    // What must hold: the file worth keeping is still in the folder, whatever its name; the
    // image is in the folder or, where the report says so, gone (or in the destination, whole);
    // nothing of the runner's own is left.
    const bool went = outcome.out.find(": deleted (") != std::string::npos ||
                      outcome.out.find(": moved to ") != std::string::npos;
    acted += went ? 1 : 0;
    std::vector<std::string> here;
    std::vector<std::string> kept;
    for (const auto& [name, bytes] : contents(box.work())) {
      if (name.starts_with("kept")) {
        if (name != "kept") kept.push_back(bytes);
      } else if (name != "quernixa.txt" && name != "torol.bat") {
        here.push_back(bytes);
      }
    }
    if (c.across) {
      for (const auto& entry : contents(into)) kept.push_back(entry.second);
    }
    std::sort(here.begin(), here.end());
    std::vector<std::string> expect_here =
        went ? std::vector<std::string>{std::string(kKept)}
             : std::vector<std::string>{fixtures::game_image(), std::string(kKept)};
    std::vector<std::string> expect_kept;
    if (went && c.args.back() == "--move-to") expect_kept.push_back(fixtures::game_image());
    std::sort(expect_here.begin(), expect_here.end());
    if (here != expect_here || kept != expect_kept ||
        (outcome.status != 0 && outcome.status != 1)) {
      if (bad++ == 0) first_bad = "round " + std::to_string(round) + ": " + outcome.out;
    }
  }
  RecordProperty("acted_rounds", acted);
  EXPECT_EQ(bad, 0) << bad << " of " << kRounds << " rounds lost or moved the wrong file; "
                    << first_bad;
}

INSTANTIATE_TEST_SUITE_P(Swaps, TorolRace,
                         testing::Values(RaceCase{"apply", {"--apply"}},
                                         RaceCase{"move", {"--move-to"}},
                                         RaceCase{"move_across", {"--move-to"}, true}),
                         [](const auto& p) { return p.param.label; });

// A FIFO or a device swapped in after the first look is never opened for reading or writing:
// an open for writing shows as IN_CLOSE_WRITE when the descriptor goes.
struct SwappedIn {
  std::string label;
  std::function<bool(const fs::path&)> make;  // false: cannot be made here
};

void PrintTo(const SwappedIn& c, std::ostream* os) { *os << c.label; }

class TorolSwappedIn : public testing::TestWithParam<SwappedIn> {};

TEST_P(TorolSwappedIn, IsNeverOpened) {
  if (mixed_run()) GTEST_SKIP() << kMixed;
  if (torol_on_windows()) GTEST_SKIP() << kLinuxRenames;
  constexpr int kSwapRounds = 60;
  int opened = 0;
  for (int round = 0; round < kSwapRounds; ++round) {
    Sandbox box;
    box.write("quernixa.txt", fixtures::catalogue({kGame}));
    box.write("GAME.CAS", fixtures::game_image());
    box.write("torol.bat", "DEL \"GAME.CAS\"\r\n");
    if (!GetParam().make(box.work() / "SWAP.CAS")) GTEST_SKIP() << "making a device needs root";
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, (box.work() / "SWAP.CAS").c_str(), IN_CLOSE_WRITE), 0);
    torol_while_swapping(box, {"--apply"}, box.work() / "GAME.CAS", box.work() / "SWAP.CAS");
    alignas(inotify_event) char events[4096];
    for (ssize_t n; (n = ::read(watch, events, sizeof events)) > 0;) {
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(events + at);
        opened += (event->mask & IN_CLOSE_WRITE) != 0 ? 1 : 0;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    ::close(watch);
  }
  EXPECT_EQ(opened, 0) << "opened in " << opened << " of " << kSwapRounds << " rounds";
}

INSTANTIATE_TEST_SUITE_P(Kinds, TorolSwappedIn,
                         testing::Values(SwappedIn{"fifo",
                                                   [](const fs::path& path) {
                                                     return ::mkfifo(path.c_str(), 0666) == 0;
                                                   }},
                                         SwappedIn{"device",
                                                   [](const fs::path& path) {
                                                     return ::mknod(path.c_str(), S_IFCHR | 0666,
                                                                    makedev(1, 3)) == 0;
                                                   }}),
                         [](const auto& p) { return p.param.label; });

// A run killed at any moment of a move into another file system leaves the whole image either
// in the folder (perhaps set aside) or under its name in the destination, never a cut file
// there; the next run puts back what was set aside and finishes the move.
TEST(TorolKill, AKilledCopyLeavesNoCutFile) {
  if (mixed_run()) GTEST_SKIP() << kMixed;
  if (torol_on_windows()) GTEST_SKIP() << kLinuxRenames;
  // Bytes past the declared size are copied too: a copy that takes a while.
  const std::string image = fixtures::game_image() + std::string(std::size_t{24} << 20, 'z');
  const auto prepare = [&](const Sandbox& box) {
    box.write("quernixa.txt", fixtures::catalogue({kGame}));
    box.write("GAME.CAS", image);
    box.write("torol.bat", "DEL \"GAME.CAS\"\r\n");
  };
  std::chrono::steady_clock::duration whole{};
  {
    Sandbox box;
    const OtherFileSystem other(box);
    if (!other.folder()) GTEST_SKIP() << OtherFileSystem::kMissing;
    prepare(box);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(torol(box, {"--move-to", other.folder()->string()}).status, 0);
    whole = std::chrono::steady_clock::now() - start;
  }
  constexpr int kPoints = 8;
  int restored = 0;
  for (int point = 1; point <= kPoints; ++point) {
    SCOPED_TRACE("killed at " + std::to_string(point) + "/" + std::to_string(kPoints));
    Sandbox box;
    const OtherFileSystem other(box);
    prepare(box);
    const fs::path& into = *other.folder();
    RunOptions options;
    options.command = {QUERNIX_TOROL_BINARY};
    options.capture = "torol";
    {
      Running killed(box, {"--move-to", into.string()}, options);
      std::this_thread::sleep_for(whole * point / kPoints);
      killed.signal(SIGKILL);
      killed.finish();
    }
    // Wherever the run was, every file under the image's name is the whole image.
    std::vector<std::string> held;
    for (const auto& [name, bytes] : contents(box.work())) {
      if (name.ends_with("GAME.CAS")) {
        EXPECT_EQ(bytes.size(), image.size()) << name;
        if (name != "GAME.CAS") held.push_back(name);
      }
    }
    const auto there = contents(into);
    for (const auto& [name, bytes] : there) {
      EXPECT_EQ(name, "GAME.CAS");
      EXPECT_EQ(bytes == image, true) << name << ": " << bytes.size() << " bytes";
    }
    EXPECT_TRUE(box.exists("GAME.CAS") || !held.empty() || !there.empty());
    const Outcome next = torol(box, {"--move-to", into.string()});
    if (!held.empty()) {
      ++restored;
      EXPECT_TRUE(next.out.starts_with("restored GAME.CAS from " + held.front() +
                                       ", left by an interrupted run\n"))
          << next.out;
    }
    EXPECT_TRUE(bytes_of(into / "GAME.CAS") == image);
    for (const auto& [name, bytes] : contents(box.work())) {
      EXPECT_FALSE(name.starts_with(".quernix-torol")) << name;
    }
  }
  RecordProperty("restored_rounds", restored);
}

}  // namespace
}  // namespace e2e
