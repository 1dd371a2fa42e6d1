// The delete batch cannot be turned against its user: it is never a link, it only ever holds
// whole lines, and no standard stream can become it.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <optional>
#include <tuple>

#include "e2e/harness.h"
#include "support/fixtures.h"
#include "support/report_texts.h"

namespace e2e {
namespace fs = std::filesystem;
namespace {

const fixtures::Record kAlpha{"Alfa", "ALFA.CAS", "1111"};
constexpr std::string_view kKept = "DEL \"KEEP.CAS\"\r\n";

void expect_stop(const Outcome& outcome, int number) {
  EXPECT_EQ(fixtures::report_number(outcome.err), number) << "stderr: " << outcome.err;
  EXPECT_EQ(outcome.status, number);
  EXPECT_EQ(outcome.signal, 0);
}

// A file of the sandbox with content kKept and a last write long ago, to see that it is left
// alone.
void make_kept_file(const Sandbox& box, const fs::path& name) {
  box.write(name, kKept);
  fs::last_write_time(box.work() / name, fs::file_time_type(std::chrono::hours(24 * 365 * 30)));
}

struct LinkCase {
  std::string name;
  bool symbolic;                             // a symbolic link: not shown under Wine
  std::function<void(const Sandbox&)> make;  // makes torol.bat
  std::optional<std::string> target;         // a file that must stay as it is, if any
  std::optional<std::string> never_created;  // a name the run must not create
};

void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }

std::vector<LinkCase> link_cases() {
  const auto symlink_to = [](std::string target) {
    return [target](const Sandbox& box) { fs::create_symlink(target, box.work() / "torol.bat"); };
  };
  return {
      {"SymbolicLinkToAFile", true,
       [](const Sandbox& box) {
         make_kept_file(box, "keep.txt");
         fs::create_symlink("keep.txt", box.work() / "torol.bat");
       },
       "keep.txt", std::nullopt},
      {"SymbolicLinkToAFileElsewhere", true,
       [](const Sandbox& box) {
         box.make_directory("elsewhere");
         make_kept_file(box, "elsewhere/.profile");
         fs::create_symlink(box.work() / "elsewhere/.profile", box.work() / "torol.bat");
       },
       "elsewhere/.profile", std::nullopt},
      {"SymbolicLinkToADevice", true, symlink_to("/dev/null"), std::nullopt, std::nullopt},
      {"SymbolicLinkToADirectory", true,
       [](const Sandbox& box) {
         box.make_directory("dir");
         fs::create_symlink("dir", box.work() / "torol.bat");
       },
       std::nullopt, std::nullopt},
      {"DanglingSymbolicLink", true, symlink_to("missing.txt"), std::nullopt, "missing.txt"},
      {"SymbolicLinkToItself", true, symlink_to("torol.bat"), std::nullopt, std::nullopt},
      {"SymbolicLinkLoop", true,
       [](const Sandbox& box) {
         fs::create_symlink("other.lnk", box.work() / "torol.bat");
         fs::create_symlink("torol.bat", box.work() / "other.lnk");
       },
       std::nullopt, std::nullopt},
      {"SecondHardLink", false,
       [](const Sandbox& box) {
         make_kept_file(box, "keep.txt");
         fs::create_hard_link(box.work() / "keep.txt", box.work() / "torol.bat");
       },
       "keep.txt", std::nullopt},
  };
}

class BatchLink : public testing::TestWithParam<LinkCase> {};

TEST_P(BatchLink, IsRefusedBeforeAnyOutputAndLeftAlone) {
  const LinkCase& c = GetParam();
  if (c.symbolic && windows_program()) {
    GTEST_SKIP() << "Unix symbolic links look like plain files to a Windows program";
  }
  Sandbox box;
  box.write("quernixa.txt", fixtures::catalogue({kAlpha}));
  c.make(box);
  const fs::path batch = box.work() / "torol.bat";
  const fs::file_status before = fs::symlink_status(batch);
  const fs::path link_target = fs::is_symlink(before) ? fs::read_symlink(batch) : fs::path();
  std::optional<fs::file_time_type> target_time;
  if (c.target) target_time = fs::last_write_time(box.work() / *c.target);

  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, std::vector<std::string>{"*"}}) {
    const Outcome outcome = run(box, args, "1111\r\n\r\n");
    EXPECT_EQ(outcome.out, "");
    expect_stop(outcome, 5);
  }
  EXPECT_EQ(fs::symlink_status(batch).type(), before.type());
  if (fs::is_symlink(before)) {
    EXPECT_EQ(fs::read_symlink(batch), link_target);
  }
  if (c.target) {
    EXPECT_EQ(box.read(*c.target), kKept);
    EXPECT_EQ(fs::last_write_time(box.work() / *c.target), *target_time);
  }
  if (c.never_created) {
    EXPECT_FALSE(box.exists(*c.never_created));
  }
  if (c.name == "SecondHardLink") {
    EXPECT_EQ(fs::hard_link_count(batch), 2u);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, BatchLink, testing::ValuesIn(link_cases()),
                         [](const auto& p) { return p.param.name; });

// While query mode waits for Enter, the line it found is in the file whole, even one longer
// than the batch's buffer; a run killed there leaves exactly that line.
TEST(BatchLines, AKillWhileWaitingLeavesTheWholeLongLine) {
  if (windows_program()) GTEST_SKIP() << "signals are a Linux matter";
  for (const std::size_t size :
       {std::size_t{10}, std::size_t{250}, std::size_t{300}, std::size_t{5000}}) {
    Sandbox box;
    const std::string crc(size, '7');
    box.write("quernixa.txt", fixtures::catalogue({{"Hosszu", "HOSSZU.CAS", crc}}));
    Running program(box, {});
    ASSERT_TRUE(program.wait_for_output(fixtures::kPrompt));
    program.send(crc + "\r\n");
    ASSERT_TRUE(program.wait_for_output("ENTER"));
    program.signal(SIGKILL);
    const Outcome outcome = program.finish();
    EXPECT_EQ(outcome.signal, SIGKILL);
    // A line that fits the buffer may still wait there; a longer one is in the file whole.
    const std::string line = fixtures::del_line(crc);
    EXPECT_EQ(box.read("torol.bat"), line.size() > 256 ? line : "") << size;
  }
}

// A file-size limit that the batch reaches mid-run: the write that crosses it (or starts at it)
// is taken back to the last whole line, and the run stops with the report. The DEL lines are
// 20 bytes each.
class FileSizeLimit : public testing::TestWithParam<unsigned long long> {};

TEST_P(FileSizeLimit, CutsTheBatchBackToItsLastWholeLine) {
  if (windows_program()) GTEST_SKIP() << "the file-size limit is set through Linux";
  Sandbox box;
  box.write("quernixa.txt", fixtures::catalogue({{"J\xE1t\xE9k", "GAME.CAS", "384"}}));
  constexpr int kImages = 60;
  for (int i = 0; i < kImages; ++i) {
    box.write("GAME-" + std::to_string(100 + i) + ".CAS", fixtures::game_image());
  }
  RunOptions options;
  options.file_size_limit = GetParam();
  options.stdout_to = Output::Pipe;  // a captured file would meet the limit too
  const Outcome outcome = run(box, {"GAME-*.CAS"}, "", options);
  expect_stop(outcome, 101);
  const std::string batch = box.read("torol.bat");
  ASSERT_FALSE(batch.empty());
  EXPECT_LE(batch.size(), GetParam());
  EXPECT_TRUE(batch.ends_with("\r\n"));
  // The DEL lines of the first images the scan found, in that order, and not all of them.
  std::string expected;
  for (std::size_t pos = 0; expected.size() < batch.size();) {
    const std::size_t found_at = outcome.out.find(" :\r\n", pos);
    ASSERT_NE(found_at, std::string::npos);
    const std::size_t start = outcome.out.rfind("\r\n", found_at) + 2;
    expected += fixtures::del_line(outcome.out.substr(start, found_at - start));
    pos = found_at + 4;
  }
  EXPECT_EQ(batch, expected);
  EXPECT_LT(batch.size(), kImages * fixtures::del_line("GAME-100.CAS").size());
}

// Mid-line; at the end of a first load of 256 bytes, as the buffer handed over before whole
// lines were kept; right at the end of a load, so that the next write starts at the limit.
INSTANTIATE_TEST_SUITE_P(Limits, FileSizeLimit, testing::Values(510ull, 256ull, 480ull));

// A standard stream that the program was started without, with and without a /dev/null for
// its placeholder.
struct ClosedStreamCase {
  std::string name;
  bool stdin_closed;
  Output stdout_to;
  Output stderr_to;
  std::vector<std::string> args;
  int status;
  std::string out;    // standard output, where it is captured
  std::string batch;  // torol.bat afterwards
};

void PrintTo(const ClosedStreamCase& c, std::ostream* os) { *os << c.name; }

std::vector<ClosedStreamCase> closed_stream_cases() {
  const std::string found_lines = "GAME.CAS\r\n2\r\n16\r\n" +
                                  fixtures::found("GAME.CAS", "J\xA0t\x82k", "GAME.CAS", "384") +
                                  std::string(fixtures::kClosing);
  return {
      {"StandardOutput", false, Output::Closed, Output::File, {}, 101, "", ""},
      {"StandardOutputInAScan", false, Output::Closed, Output::File, {"GAME.CAS"}, 101, "", ""},
      {"StandardInput",
       true,
       Output::File,
       Output::File,
       {},
       6,
       std::string(fixtures::kPrompt),
       ""},
      {"StandardInputInAScan",
       true,
       Output::File,
       Output::File,
       {"GAME.CAS"},
       0,
       found_lines,
       fixtures::del_line("GAME.CAS")},
      {"StandardError",
       false,
       Output::File,
       Output::Closed,
       {"GAME.CAS"},
       0,
       found_lines,
       fixtures::del_line("GAME.CAS")},
      {"AllThree", true, Output::Closed, Output::Closed, {"GAME.CAS"}, 101, "", ""},
  };
}

class ClosedStream : public testing::TestWithParam<std::tuple<ClosedStreamCase, bool>> {};

TEST_P(ClosedStream, NeverBecomesTheBatchAndStillFails) {
  const auto& [c, without_dev] = GetParam();
  if (without_dev && windows_program()) {
    GTEST_SKIP() << "Wine needs /dev; the pipe placeholder is the Linux layer's";
  }
  if (c.stdin_closed && c.status != 0 && windows_program()) {
    GTEST_SKIP() << "Wine gives a program started without standard input a handle of its own "
                    "(its reads fail with 1; with all three closed, a console)";
  }
  Sandbox box;
  box.write("quernixa.txt", fixtures::catalogue({{"J\xE1t\xE9k", "GAME.CAS", "384"}}));
  box.write("GAME.CAS", fixtures::game_image());
  RunOptions options;
  options.stdin_closed = c.stdin_closed;
  options.stdout_to = c.stdout_to;
  options.stderr_to = c.stderr_to;
  options.without_dev = without_dev;
  const Outcome outcome = run(box, c.args, "384\r\n\r\n", options);
  if (outcome.status == kNoNamespace) GTEST_SKIP() << "no mount namespace can be made here";
  EXPECT_EQ(outcome.status, c.status);
  if (c.stdout_to == Output::File) {
    EXPECT_EQ(outcome.out, c.out);
  }
  if (c.stderr_to == Output::File && c.status != 0) {
    EXPECT_EQ(fixtures::report_number(outcome.err), c.status) << outcome.err;
  }
  EXPECT_EQ(box.read("torol.bat"), c.batch);
  EXPECT_EQ(box.read("quernixa.txt"), fixtures::catalogue({{"J\xE1t\xE9k", "GAME.CAS", "384"}}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ClosedStream,
    testing::Combine(testing::ValuesIn(closed_stream_cases()), testing::Bool()), [](const auto& p) {
      return std::get<0>(p.param).name + (std::get<1>(p.param) ? "WithoutDev" : "");
    });

// A non-blocking standard output that fills is waited for, not a failed write.
TEST(StandardOutput, AFullNonBlockingPipeIsWaitedFor) {
  if (windows_program()) GTEST_SKIP() << "a non-blocking pipe is a Linux matter";
  Sandbox box;
  box.write("quernixa.txt", fixtures::catalogue({kAlpha}));
  const std::string typed(100000, '9');  // echoed in one write, far more than the pipe holds
  RunOptions options;
  options.stdout_to = Output::SlowNonBlockingPipe;
  const Outcome outcome = run(box, {}, typed + "\r\n\r\n", options);
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.out, std::string(fixtures::kPrompt) + fixtures::not_found(typed, 0) + "ENTER" +
                             std::string(fixtures::kClosing));
}

}  // namespace
}  // namespace e2e
