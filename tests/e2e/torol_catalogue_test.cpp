// How quernix-torol reads its catalogue: a regular file through the checked index, a pipe read
// to its end once, whenever its writer comes, and every other kind refused before anything is
// done. Linux only.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "e2e/harness.h"
#include "e2e/torol_cases.h"
#include "support/fixtures.h"

namespace e2e {
namespace {
namespace fs = std::filesystem;

const std::string kDryRun =
    "line 1: GAME.CAS: would delete (272 bytes), named so in the catalogue\n"
    "line 2: OTHER.CAS: would delete (145 bytes), named so in the catalogue\n"
    "2 lines: 2 would be deleted (417 bytes), 0 left alone\n";

class TorolCatalogue : public testing::Test {
 protected:
  void SetUp() override {
    if (mixed_run()) GTEST_SKIP() << kMixed;
    make_folder(box);
    box.write("torol.bat", kBatch);
  }
  // quernixa.txt made a FIFO, its catalogue gone.
  void make_catalogue_fifo() const {
    fs::remove(box.work() / "quernixa.txt");
    box.make_fifo("quernixa.txt");
  }
  Sandbox box;
};

// Opens `fifo` for writing once a reader has it open, as a blocking open would, but gives up
// after a while so that a program that never opens it leaves no test waiting: -1.
int open_for_writing(const fs::path& fifo) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (;;) {
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
      return fd;
    }
    if (errno != ENXIO || std::chrono::steady_clock::now() > deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// A writer that opens the FIFO a while after the program has started, as `cmd > fifo` may.
class LateWriter {
 public:
  // Writes `parts` with a pause before each, then closes.
  LateWriter(const fs::path& fifo, std::vector<std::string> parts)
      : thread_([fifo, parts = std::move(parts)] {
          std::this_thread::sleep_for(std::chrono::milliseconds(300));
          const int fd = open_for_writing(fifo);
          if (fd < 0) return;
          for (const std::string& part : parts) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (::write(fd, part.data(), part.size()) != static_cast<ssize_t>(part.size())) break;
          }
          ::close(fd);
        }) {}
  LateWriter(const LateWriter&) = delete;
  LateWriter& operator=(const LateWriter&) = delete;
  ~LateWriter() { thread_.join(); }

 private:
  std::thread thread_;
};

TEST_F(TorolCatalogue, AFifoIsReadToItsEndWhenItsWriterComesLate) {
  if (torol_on_windows()) GTEST_SKIP() << "a Unix FIFO is no pipe to a Windows program";
  make_catalogue_fifo();
  const std::string catalogue = fixtures::catalogue({kOther, kGame});
  const LateWriter writer(box.work() / "quernixa.txt",
                          {catalogue.substr(0, 20), catalogue.substr(20)});
  const Outcome outcome = torol(box, {});
  EXPECT_EQ(outcome.out, kDryRun);
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 0);
}

// Read once into memory: the lines find their records there, every later one among them too.
TEST_F(TorolCatalogue, AFifoServesEveryLine) {
  if (torol_on_windows()) GTEST_SKIP() << "a Unix FIFO is no pipe to a Windows program";
  make_catalogue_fifo();
  box.write("THIRD.CAS", fixtures::game_image());
  box.write("torol.bat", std::string(kBatch) + "DEL \"THIRD.CAS\"\r\nDEL \"FOURTH.CAS\"\r\n");
  box.write("FOURTH.CAS", fixtures::game_image());
  const LateWriter writer(box.work() / "quernixa.txt",
                          {fixtures::catalogue({kGame, kOther, {"Harom", "third.cas", "384"}})});
  const Outcome outcome = torol(box, {"--apply"});
  EXPECT_EQ(outcome.out,
            "line 1: GAME.CAS: deleted (272 bytes), named so in the catalogue\n"
            "line 2: OTHER.CAS: deleted (145 bytes), named so in the catalogue\n"
            "line 3: THIRD.CAS: deleted (272 bytes), named so in the catalogue\n"
            "line 4: FOURTH.CAS: left alone: raw CRC found, but the catalogue names it GAME.CAS\n"
            "4 lines: 3 deleted (689 bytes), 1 left alone\n");
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_TRUE(box.exists("FOURTH.CAS"));
}

struct RefusedKind {
  const char* label;
  std::function<void(const Sandbox&)> make;
  std::string err;
};

TEST_F(TorolCatalogue, OtherKindsAreRefusedBeforeAnythingIsDone) {
  const std::vector<RefusedKind> kinds = {
      {"directory",
       [](const Sandbox& b) {
         fs::remove(b.work() / "quernixa.txt");
         b.make_directory("quernixa.txt");
       },
       "quernix-torol: quernixa.txt: the catalogue is a folder; only a regular file or a pipe "
       "is read; nothing changed\n"},
      // Read, it would never end.
      {"/dev/zero",
       [](const Sandbox& b) {
         fs::remove(b.work() / "quernixa.txt");
         fs::create_symlink("/dev/zero", b.work() / "quernixa.txt");
       },
       "quernix-torol: quernixa.txt: the catalogue is a character device; only a regular file "
       "or a pipe is read; nothing changed\n"},
  };
  for (const RefusedKind& kind : kinds) {
    SCOPED_TRACE(kind.label);
    Sandbox case_box;
    make_folder(case_box);
    case_box.write("torol.bat", kBatch);
    kind.make(case_box);
    const Outcome outcome = torol(case_box, {"--apply"});
    EXPECT_EQ(outcome.out, "");
    // A Windows catalogue is read from a file only.
    EXPECT_EQ(outcome.err,
              torol_on_windows()
                  ? std::regex_replace(kind.err, std::regex("file or a pipe "), "file ")
                  : kind.err);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_TRUE(case_box.exists("GAME.CAS"));
    EXPECT_TRUE(case_box.exists("OTHER.CAS"));
  }
}

// A pipe that holds more than the program may have is refused once the memory runs out, not
// read on until the system gives none.
TEST_F(TorolCatalogue, APipeBeyondTheMemoryLimitIsRefused) {
  if (torol_on_windows()) GTEST_SKIP() << "a Unix FIFO is no pipe to a Windows program";
  if (kSanitized) GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
  std::signal(SIGPIPE, SIG_IGN);  // the writer learns of the reader's end by EPIPE
  make_catalogue_fifo();
  std::thread writer([fifo = box.work() / "quernixa.txt"] {
    const int fd = open_for_writing(fifo);
    if (fd < 0) return;
    std::string block;
    for (std::size_t r = 0; r < 1000; ++r) {
      const fixtures::Record record = fixtures::numbered_record(r, std::to_string(1000 + r));
      block += fixtures::catalogue({record});
    }
    // At most 1 GiB: far beyond the limit, and an end for a program that never stops.
    for (std::size_t sent = 0; sent < (std::size_t{1} << 30); sent += block.size()) {
      if (::write(fd, block.data(), block.size()) < 0) break;
    }
    ::close(fd);
  });
  RunOptions options;
  options.address_space = std::size_t{48} << 20;
  const Outcome outcome = torol(box, {"--apply"}, options);
  writer.join();
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err,
            "quernix-torol: quernixa.txt: the catalogue does not fit in the memory the program "
            "may use; reading stopped; nothing changed\n");
  EXPECT_EQ(outcome.status, 2);
  EXPECT_TRUE(box.exists("GAME.CAS"));
}

// A catalogue older than the 2 s in which its times may not show a change: from the second line
// on the index answers, a record of the raw CRC after the first one naming a file too.
TEST_F(TorolCatalogue, AnOldCatalogueAnswersThroughItsIndex) {
  box.write("quernixa.txt", fixtures::catalogue({kGame, kOther, {"Harom", "Third.Cas", "384"}}));
  const timespec old[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (box.work() / "quernixa.txt").c_str(), old, 0), 0);
  box.write("THIRD.CAS", fixtures::game_image());
  box.write("FOURTH.CAS", fixtures::game_image());
  box.write("torol.bat",
            "DEL \"GAME.CAS\"\r\nDEL \"THIRD.CAS\"\r\nDEL \"FOURTH.CAS\"\r\n"
            "DEL \"OTHER.CAS\"\r\nDEL \"THIRD.CAS\"\r\n");
  const Outcome outcome = torol(box, {});
  EXPECT_EQ(outcome.out,
            "line 1: GAME.CAS: would delete (272 bytes), named so in the catalogue\n"
            "line 2: THIRD.CAS: would delete (272 bytes), named so in the catalogue\n"
            "line 3: FOURTH.CAS: left alone: raw CRC found, but the catalogue names it GAME.CAS; "
            "--by-crc would delete it\n"
            "line 4: OTHER.CAS: would delete (145 bytes), named so in the catalogue\n"
            "line 5: THIRD.CAS: left alone: already handled in this batch (line 2)\n"
            "5 lines: 3 would be deleted (689 bytes), 2 left alone\n");
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 1);
}

}  // namespace
}  // namespace e2e
