// The look before a candidate's open. A FIFO put under a candidate's name, back and forth while
// runs check it, is never opened by them: each run checks the image or refuses the FIFO, and
// never waits on it. A bounded loop; the exact moment between the look and the open is held by
// posix_open_test.cpp.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "e2e/harness.h"
#include "support/fixtures.h"
#include "support/report_texts.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

TEST(Swap, AFifoSwappedInUnderTheNameIsNeverOpened) {
  if (windows_program()) GTEST_SKIP() << "a Windows folder holds no FIFO";
  Sandbox box;
  const fixtures::Record game{"J\xE1t\xE9k", "GAME.CAS", std::string(fixtures::kGameCrc)};
  box.write("quernixa.txt", fixtures::catalogue({game}));
  box.write("IMAGE", fixtures::game_image());
  box.make_fifo("PIPE");
  const fs::path work = box.work();
  fs::copy_file(work / "IMAGE", work / "GAME.CAS");
  // Every open of the FIFO, by any of its names, is an event here.
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, (work / "PIPE").c_str(), IN_OPEN), 0);

  // The racer is a process of its own: the runs are forked from this one, which must hold no
  // other thread while it forks.
  const std::string pipe = (work / "PIPE").string();
  const std::string source = (work / "IMAGE").string();
  const std::string swapped = (work / "SWAP").string();
  const std::string name = (work / "GAME.CAS").string();
  struct Racer {
    pid_t pid = ::fork();
    ~Racer() {
      if (pid > 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
      }
    }
  } racer;
  ASSERT_GE(racer.pid, 0);
  if (racer.pid == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives the suite
    // A second name of the FIFO or of the image, renamed over the candidate's name; a rename
    // onto a name of the same file leaves SWAP behind. Only system calls until it is killed.
    for (bool fifo = true;; fifo = !fifo) {
      if (::link(fifo ? pipe.c_str() : source.c_str(), swapped.c_str()) == 0) {
        (void)!::rename(swapped.c_str(), name.c_str());
        ::unlink(swapped.c_str());
      }
    }
  }
  const std::string image = "GAME.CAS\r\n" + fixtures::lines({"2", "16"}) +
                            fixtures::found("GAME.CAS", "J\xA0t\x82k", game.file, game.crc) +
                            std::string(fixtures::kClosing);
  const std::string refused =
      "GAME.CAS\r\n" + fixtures::open_error("GAME.CAS") + std::string(fixtures::kClosing);
  int checked = 0;
  for (int i = 0; i < 200; ++i) {
    const Outcome outcome = run(box, {"GAME.CAS"}, "");
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    ASSERT_TRUE(outcome.out == image || outcome.out == refused) << outcome.out;
    checked += outcome.out == image ? 1 : 0;
  }
  char events[4096];
  EXPECT_LT(::read(watch, events, sizeof events), 0) << "a run opened the FIFO";
  ::close(watch);
  RecordProperty("ImagesChecked", checked);
}

// Without /proc the name is opened again, by the same rules.
TEST(WithoutProc, OnlyRegularFilesAreStillOpened) {
  if (windows_program()) GTEST_SKIP() << "/proc is a Linux matter";
  if (kSanitized) GTEST_SKIP() << "the sanitizers' runtime needs /proc";
  Sandbox box;
  box.write("quernixa.txt",
            fixtures::catalogue({{"J\xE1t\xE9k", "GAME.CAS", std::string(fixtures::kGameCrc)}}));
  box.write("GAME.CAS", fixtures::game_image());
  box.make_fifo("PIPE.CAS");
  box.make_directory("DIR.CAS");
  fs::create_symlink("GAME.CAS", box.work() / "LINK.CAS");
  RunOptions options;
  options.without_proc = true;
  const Outcome outcome = run(box, {"GAME.CAS", "PIPE.CAS", "DIR.CAS", "LINK.CAS"}, "", options);
  if (outcome.status == kNoNamespace) GTEST_SKIP() << "no mount namespace can be made here";
  const auto image = [](std::string_view name) {
    return std::string(name) + "\r\n" + fixtures::lines({"2", "16"}) +
           fixtures::found(name, "J\xA0t\x82k", "GAME.CAS", fixtures::kGameCrc);
  };
  EXPECT_EQ(outcome.out, image("GAME.CAS") + "PIPE.CAS\r\n" + fixtures::open_error("PIPE.CAS") +
                             "DIR.CAS\r\n" + fixtures::open_error("DIR.CAS") + image("LINK.CAS") +
                             std::string(fixtures::kClosing));
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(box.read("torol.bat"), fixtures::del_line("GAME.CAS") + fixtures::del_line("LINK.CAS"));
}

}  // namespace
}  // namespace e2e
