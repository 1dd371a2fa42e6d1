// quernix-torol: what a killed run left, names that try to fool the report, files that are
// the catalogue's or the batch's own, a batch larger than the memory. Linux only.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "e2e/harness.h"
#include "e2e/torol_cases.h"
#include "support/fixtures.h"
#include "support/report_texts.h"

namespace e2e {
namespace {

// Wine does not start within the limits a case sets on a Linux process (memory, file size).
constexpr std::string_view kLinuxLimits = "Wine does not start within a Linux process's limits";
namespace fs = std::filesystem;

class TorolSafety : public testing::Test {
 protected:
  void SetUp() override {
    if (mixed_run()) GTEST_SKIP() << kMixed;
    make_folder(box);
  }
  Sandbox box;
};

constexpr std::string_view kHeld = ".quernix-torol-held-AAAAAAAAAA";
constexpr std::string_view kCopies = ".quernix-torol-copy-BBBBBBBBBB";

// A private directory as a killed run leaves it, holding `name` with `bytes`.
void leave_private_dir(const Sandbox& box, const fs::path& dir, const std::string& name,
                       std::string_view bytes, fs::perms mode = fs::perms::owner_all) {
  box.make_directory(dir);
  box.write(dir / name, bytes);
  fs::permissions(box.work() / dir, mode);
}

// What a killed run left, found by the next run: the report's first lines, then the batch's.
struct Leftover {
  std::string label;
  std::function<bool(const Sandbox&)> setup;  // false: the case cannot be made here
  std::vector<std::string> args;
  std::string out;
  std::vector<std::pair<std::string, std::string>> files;  // each name and its bytes after
};

std::vector<Leftover> leftovers() {
  const std::string held(kHeld);
  const auto set_aside = [held](const Sandbox& box) {
    fs::remove(box.work() / "GAME.CAS");
    leave_private_dir(box, held, "GAME.CAS", fixtures::game_image());
    return true;
  };
  return {
      {"dry run: only reported",
       set_aside,
       {},
       "would restore GAME.CAS from " + held +
           "/GAME.CAS, left by an interrupted run\n"
           "line 1: GAME.CAS: left alone: no such file\n"
           "1 line: 0 would be deleted (0 bytes), 1 left alone\n",
       {{held + "/GAME.CAS", fixtures::game_image()}}},
      {"apply: put back, then acted on",
       set_aside,
       {"--apply"},
       "restored GAME.CAS from " + held +
           "/GAME.CAS, left by an interrupted run\n"
           "line 1: GAME.CAS: deleted (272 bytes), named so in the catalogue\n"
           "1 line: 1 deleted (272 bytes), 0 left alone\n",
       {}},
      {"the name taken meanwhile",
       [held](const Sandbox& box) {
         box.write("GAME.CAS", "new");
         leave_private_dir(box, held, "GAME.CAS", fixtures::game_image());
         return true;
       },
       {"--apply"},
       "cannot restore " + held +
           "/GAME.CAS, left by an interrupted run: the name is taken\n"
           "line 1: GAME.CAS: left alone: not identified now: not a CAS image: the first byte is "
           "not 0x11\n"
           "1 line: 0 deleted (0 bytes), 1 left alone\n",
       {{"GAME.CAS", "new"}, {held + "/GAME.CAS", fixtures::game_image()}}},
      {"a directory others may enter is not one of ours",
       [held](const Sandbox& box) {
         leave_private_dir(box, held, "OTHER.CAS", "planted", fs::perms::all);
         return true;
       },
       {"--apply"},
       "line 1: GAME.CAS: deleted (272 bytes), named so in the catalogue\n"
       "1 line: 1 deleted (272 bytes), 0 left alone\n",
       {{held + "/OTHER.CAS", "planted"}, {"OTHER.CAS", other_image()}}},
      {"another user's directory is not one of ours",
       [held](const Sandbox& box) {
         leave_private_dir(box, held, "OTHER.CAS", "planted");
         return ::geteuid() == 0 && ::chown((box.work() / held).c_str(), 65534, 65534) == 0;
       },
       {"--apply"},
       "line 1: GAME.CAS: deleted (272 bytes), named so in the catalogue\n"
       "1 line: 1 deleted (272 bytes), 0 left alone\n",
       {{held + "/OTHER.CAS", "planted"}, {"OTHER.CAS", other_image()}}},
      {"an unfinished copy in the destination",
       [](const Sandbox& box) {
         box.make_directory("kept");
         leave_private_dir(box, fs::path("kept") / kCopies, "GAME.CAS", "cut");
         return true;
       },
       {"--move-to", "kept"},
       "removed kept/" + std::string(kCopies) +
           "/GAME.CAS, an unfinished copy of an interrupted run\n"
           "line 1: GAME.CAS: moved to kept/GAME.CAS (272 bytes), named so in the catalogue\n"
           "1 line: 1 moved (272 bytes), 0 left alone\n",
       {{"kept/GAME.CAS", fixtures::game_image()}}},
  };
}

TEST_F(TorolSafety, TheNextRunPutsBackWhatAKilledRunSetAside) {
  if (torol_on_windows())
    GTEST_SKIP() << "on Windows the handle is the guard: nothing is set aside in the folder";
  for (const Leftover& c : leftovers()) {
    SCOPED_TRACE(c.label);
    Sandbox case_box;
    make_folder(case_box);
    case_box.write("torol.bat", "DEL \"GAME.CAS\"\r\n");
    if (!c.setup(case_box)) {
      RecordProperty("not_made_here", c.label);  // needs root
      continue;
    }
    const Outcome outcome = torol(case_box, c.args);
    EXPECT_EQ(outcome.out, c.out);
    EXPECT_EQ(outcome.err, "");
    for (const auto& [name, bytes] : c.files) EXPECT_EQ(case_box.read(name), bytes) << name;
    // Nothing else of the runner's own is left.
    for (const auto& entry : fs::recursive_directory_iterator(case_box.work())) {
      const std::string name = fs::relative(entry.path(), case_box.work()).string();
      if (name.find(".quernix-torol") == std::string::npos || entry.is_directory()) continue;
      EXPECT_TRUE(std::any_of(c.files.begin(), c.files.end(), [&](const auto& file) {
        return file.first == name;
      })) << name;
    }
  }
}

// A name that holds a line end or a terminal's control sequence could make its line read as
// another's, such as "left alone" for a file that went.
TEST_F(TorolSafety, NamesCannotForgeALineOfTheReport) {
  if (torol_on_windows())
    GTEST_SKIP() << "the batch's bytes are OEM characters on Windows, none a control of UTF-8";
  box.write("torol.bat",
            "DEL \"GAME.CAS\"\r\n"
            "DEL \"x/\rline 1: GAME.CAS: left alone: kept\"\r\n"
            "DEL \"x/\x1b[1A\x1b[2Kline 1: GAME.CAS: left alone\"\r\n"
            "DEL \"x/\\\xc2\x9b\xe2\x80\xae\xff\xc3\xa9\"\r\n");
  for (const Output to : {Output::Pipe, Output::Terminal}) {
    Sandbox case_box;
    make_folder(case_box);
    case_box.write("torol.bat", box.read("torol.bat"));
    RunOptions options;
    options.stdout_to = to;
    const Outcome outcome = torol(case_box, {"--apply"}, options);
    EXPECT_EQ(
        outcome.out,
        "line 1: GAME.CAS: deleted (272 bytes), named so in the catalogue\n"
        "line 2: x/\\x0dline 1: GAME.CAS: left alone: kept: left alone: not a bare name of "
        "this folder\n"
        "line 3: x/\\x1b[1A\\x1b[2Kline 1: GAME.CAS: left alone: left alone: not a bare "
        "name of this folder\n"
        "line 4: x/\\\\\\xc2\\x9b\\xe2\\x80\\xae\\xff\xc3\xa9: left alone: not a bare name of "
        "this folder\n"
        "4 lines: 1 deleted (272 bytes), 3 left alone\n");
    EXPECT_EQ(outcome.status, 1);
  }
}

TEST_F(TorolSafety, NeverTheCataloguesOwnFile) {
  const std::string image = image_that_catalogues_itself("SELF.CAS");
  box.write("SELF.CAS", image);
  fs::remove(box.work() / "quernixa.txt");
  fs::create_symlink("SELF.CAS", box.work() / "quernixa.txt");
  box.write("torol.bat", "DEL \"SELF.CAS\"\r\n");
  const Outcome outcome = torol(box, {"--apply"});
  EXPECT_EQ(outcome.out,
            "line 1: SELF.CAS: left alone: the catalogue's own file\n"
            "1 line: 0 deleted (0 bytes), 1 left alone\n");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(box.read("SELF.CAS"), image);
}

// The batch is read a line at a time: one far larger than the memory the run may take.
TEST_F(TorolSafety, ABatchLargerThanTheMemoryIsReadThrough) {
  if (torol_on_windows()) GTEST_SKIP() << kLinuxLimits;
  if (kSanitized) GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
  box.write("torol.bat", "DEL \"GAME.CAS\"\r\n" + std::string(std::size_t{40} << 20, 'x') +
                             "\r\nDEL \"OTHER.CAS\"\r\n");
  RunOptions options;
  options.address_space = std::size_t{24} << 20;
  const Outcome outcome = torol(box, {"--apply"}, options);
  EXPECT_EQ(outcome.out,
            "line 1: GAME.CAS: deleted (272 bytes), named so in the catalogue\n"
            "line 2: left alone: not a DEL line the scan writes\n"
            "line 3: OTHER.CAS: deleted (145 bytes), named so in the catalogue\n"
            "3 lines: 2 deleted (417 bytes), 1 left alone\n");
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 1);
}

// A copy into another file system that fails leaves the original where it was and nothing in
// the destination: the copy never had a name there.
TEST_F(TorolSafety, AFailedCopyLeavesTheDestinationAsItWas) {
  if (torol_on_windows()) GTEST_SKIP() << kLinuxLimits;
  const OtherFileSystem other(box);
  if (!other.folder()) GTEST_SKIP() << OtherFileSystem::kMissing;
  box.write("torol.bat", "DEL \"GAME.CAS\"\r\n");
  RunOptions options;
  options.file_size_limit = 200;  // GAME.CAS has 272 bytes
  options.stdout_to = Output::Pipe;
  const Outcome outcome = torol(box, {"--move-to", other.folder()->string()}, options);
  EXPECT_EQ(outcome.out,
            "line 1: GAME.CAS: left alone: cannot be copied into the folder (File too large)\n"
            "1 line: 0 moved (0 bytes), 1 left alone\n");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(box.read("GAME.CAS"), fixtures::game_image());
  EXPECT_TRUE(fs::is_empty(*other.folder()));
  for (const auto& entry : fs::directory_iterator(box.work())) {
    EXPECT_FALSE(entry.path().filename().string().starts_with(".quernix-torol")) << entry.path();
  }
}

// Without /proc the re-check opens the name again, never following it, and a copy across file
// systems, which cannot link an unnamed file there, is written in a private directory of the
// destination instead; neither leaves anything behind.
TEST_F(TorolSafety, WithoutProcOnlyRegularFilesAreOpenedAndCopiesStillHideUntilWhole) {
  if (torol_on_windows()) GTEST_SKIP() << "/proc is Linux's";
  if (kSanitized) GTEST_SKIP() << "the sanitizers' runtime needs /proc";
  const OtherFileSystem other(box);
  if (!other.folder()) GTEST_SKIP() << OtherFileSystem::kMissing;
  box.make_fifo("PIPE.CAS");
  fs::create_symlink("OTHER.CAS", box.work() / "LINK.CAS");
  box.write("torol.bat", "DEL \"PIPE.CAS\"\r\nDEL \"LINK.CAS\"\r\nDEL \"GAME.CAS\"\r\n");
  RunOptions options;
  options.without_proc = true;
  const Outcome outcome = torol(box, {"--move-to", other.folder()->string()}, options);
  if (outcome.status == kNoNamespace) GTEST_SKIP() << "no mount namespace can be made here";
  EXPECT_EQ(outcome.out,
            "line 1: PIPE.CAS: left alone: not a regular file\n"
            "line 2: LINK.CAS: left alone: a symbolic link\n"
            "line 3: GAME.CAS: moved to " +
                other.folder()->string() +
                "/GAME.CAS (272 bytes), named so in the catalogue\n"
                "3 lines: 1 moved (272 bytes), 2 left alone\n");
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(box.read(*other.folder() / "GAME.CAS"), fixtures::game_image());
  std::vector<std::string> there;
  for (const auto& entry : fs::directory_iterator(*other.folder())) {
    there.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(there, std::vector<std::string>{"GAME.CAS"});
}

// A memory failure while one file is checked leaves that file alone; the others are still acted
// on, and the run ends with its summary.
TEST_F(TorolSafety, AMemoryFailureStaysWithItsFile) {
  if (torol_on_windows()) GTEST_SKIP() << kLinuxLimits;
  if (kSanitized) GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
  // OTHER.CAS's record lies past a line longer than the memory the run may take.
  box.write("quernixa.txt",
            fixtures::catalogue({kGame,
                                 {"Harmadik", "THIRD.CAS", "9"},
                                 {std::string(std::size_t{40} << 20, 'y'), "BIG.CAS", "99"},
                                 kOther}));
  box.write("THIRD.CAS", fixtures::cas_image(1, 17, "\x09"));
  box.write("torol.bat", "DEL \"GAME.CAS\"\r\nDEL \"OTHER.CAS\"\r\nDEL \"THIRD.CAS\"\r\n");
  RunOptions options;
  options.address_space = std::size_t{24} << 20;
  const Outcome outcome = torol(box, {"--apply"}, options);
  EXPECT_EQ(outcome.out,
            "line 1: GAME.CAS: deleted (272 bytes), named so in the catalogue\n"
            "line 2: OTHER.CAS: left alone: out of memory\n"
            "line 3: THIRD.CAS: deleted (145 bytes), named so in the catalogue\n"
            "3 lines: 2 deleted (417 bytes), 1 left alone\n");
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(box.read("OTHER.CAS"), other_image());
}

}  // namespace
}  // namespace e2e
