// Fatal stops: the report on standard error, the exit status, and what stays behind.
#include <gtest/gtest.h>

#include <csignal>
#include <functional>

#include "e2e/harness.h"
#include "support/fixtures.h"
#include "support/report_texts.h"

namespace e2e {
namespace {

// Drives the program into its fatal stops and checks that the number in the report on standard
// error is also the exit status. A table of StopCase rows describes the fixtures, arguments, typed
// input and redirected streams; Stop plays all of them, and StopInWords plays those with words
// again with a terminal as standard error. Both go through run_case, which holds a lock on a file
// during the run if the row asks for it. The single tests at the end cover what a row cannot
// express: two runs compared, two programs at once, and signals sent to a program that is waiting.
const fixtures::Record kAlpha{"Alfa", "ALFA.CAS", "1111"};
// A line that is in the batch before the run, to show that a refused open does not truncate the
// file.
constexpr std::string_view kKept = "DEL \"KEEP.CAS\"\r\n";
constexpr std::string_view kAccessDenied =
    "access denied (read-only, a directory, or held by another program)\r\n";

// The report with `number` and exit status `number`.
void expect_stop(const Outcome& outcome, int number) {
  EXPECT_EQ(fixtures::report_number(outcome.err), number) << "stderr: " << outcome.err;
  EXPECT_EQ(outcome.status, number);
  // Zero means that the process ended by its own exit. Stops caused by a signal are held to this
  // too: the program has to turn the signal into a report and a status.
  EXPECT_EQ(outcome.signal, 0);
}

// The rows use designated initializers, which must follow the order of these members; a new member
// belongs where the rows can name it in sequence.
struct StopCase {
  std::string name = {};
  std::function<void(const Sandbox&)> make = {};  // the fixtures
  std::vector<std::string> args = {};
  std::string input = {};
  RunOptions options = {};
  // Unset skips the comparison, while an empty string demands that nothing was printed.
  std::optional<std::string> out = {};    // standard output, where it is captured
  int number = 0;                         // the report's number and the exit status
  // Unset skips the check; an empty string demands that the file exists and is empty.
  std::optional<std::string> batch = {};  // torol.bat afterwards, where it matters
  std::optional<std::string> held = {};   // a file that another writer holds locked meanwhile
  std::string linux_only = {};  // why the Windows program cannot show the case, if it cannot
  std::string words = {};       // what a terminal's standard error says after the report, if tested
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

void alpha_catalogue(const Sandbox& box) {
  box.write("quernixa.txt", fixtures::catalogue({kAlpha}));
}

void game_images(const Sandbox& box) {
  // The header declares 2 * 128 + 16 = 272 bytes, of which 128 are data; only 10 are there, so
  // reading the image stops with 100.
  box.write("SHORT.CAS", fixtures::cas_image(2, 16, std::string(10, '\x03')));
  box.write("GAME.CAS", fixtures::game_image());
}

void catalogue_and_images(const Sandbox& box) {
  alpha_catalogue(box);
  game_images(box);
}

// The record looked for, with a full name of 96 MiB: under an address-space limit of 64 MiB it
// cannot be held whole.
void huge_catalogue_line(const Sandbox& box) {
  // The name takes 100663296 bytes against a limit of 67108864. The CRC line makes this the record
  // that the typed 1111 looks for.
  box.write("quernixa.txt", std::string(96u << 20, 'x') + "\r\nX.CAS\r\n1111\r\n");
}
constexpr unsigned long long kTightAddressSpace = 64ull << 20;

std::vector<StopCase> stop_cases() {
  const std::string prompt(fixtures::kPrompt);
  const auto read_only_batch = [](std::string_view kept) {
    // The text is copied into the returned function, which is stored in a StopCase and called long
    // after read_only_batch has returned.
    return [kept = std::string(kept)](const Sandbox& box) {
      catalogue_and_images(box);
      // The content has to be written before the file is made read-only.
      box.write("torol.bat", kept);
      box.make_read_only("torol.bat");
    };
  };
  std::vector<StopCase> cases = {
      {.name = "MissingCatalogue", .input = "1111\r\n", .out = prompt, .number = 2, .batch = ""},
      // report_number takes only a report whose second line repeats the location of the first.
      {.name = "MissingCatalogueWithNothingTyped", .out = prompt, .number = 2},
      {.name = "MissingCatalogueInAScan",
       .make = game_images,
       .args = {"GAME.CAS"},
       .out = "GAME.CAS\r\n" + fixtures::lines({"2", "16"}),
       .number = 2,
       .batch = "",
       .words = "quernix: quernixa.txt: no such file\r\n"},
      {.name = "CatalogueThatIsADirectory",
       .make = [](const Sandbox& box) { box.make_directory("quernixa.txt"); },
       .input = "1111\r\n",
       .out = prompt,
       .number = 5},
      {.name = "CatalogueLockedByAWriter",
       .make = alpha_catalogue,
       .input = "1111\r\n",
       .out = prompt,
       .number = 5,
       .held = "quernixa.txt",
       .linux_only = "open-file-description locks are a Linux matter"},
      {.name = "UnreadableCatalogue",
       .make =
           [](const Sandbox& box) {
             alpha_catalogue(box);
             std::filesystem::permissions(box.work() / "quernixa.txt",
                                          std::filesystem::perms::none);
           },
       .input = "1111\r\n",
       .options = {.unprivileged = true},
       .out = prompt,
       .number = 5,
       .linux_only = "permission bits are a Linux matter"},
      {.name = "CatalogueLineBeyondTheAddressSpace",
       .make = huge_catalogue_line,
       .input = "1111\r\n",
       .options = {.address_space = kTightAddressSpace},
       .out = prompt,
       .number = 203,
       .linux_only = "the address-space limit is set through Linux"},
      {.name = "ReadOnlyBatch",
       .make = read_only_batch(kKept),
       .input = "1111\r\n",
       .out = "",
       .number = 5,
       .batch = std::string(kKept)},
      {.name = "ReadOnlyBatchInAScan",
       .make = read_only_batch(""),
       .args = {"GAME.CAS"},
       .out = "",
       .number = 5,
       .batch = "",
       .words = "quernix: torol.bat: " + std::string(kAccessDenied)},
      {.name = "BatchThatIsADirectory",
       .make = [](const Sandbox& box) { box.make_directory("torol.bat"); },
       .args = {"*"},
       .out = "",
       .number = 5},
      {.name = "ShortImage",
       .make = catalogue_and_images,
       .args = {"SHORT.CAS"},
       .options = {.stdout_to = Output::Terminal},
       .out = "SHORT.CAS\r\n" + fixtures::lines({"2", "16"}),
       .number = 100,
       .batch = "",
       .linux_only = "the terminal runs are Linux ones",
       .words = "quernix: SHORT.CAS: shorter than its header declares\r\n"},
      {.name = "FullStandardOutputInAScan",
       .make = catalogue_and_images,
       .args = {"GAME.CAS"},
       .options = {.stdout_to = Output::DevFull},
       .number = 101,
       .batch = "",
       .words = "quernix: standard output: cannot be written (disk full, or nothing reads it any "
                "more)\r\n"},
      {.name = "FullStandardOutputForTheVersion",
       .args = {"--version"},
       .options = {.stdout_to = Output::DevFull},
       .number = 101},
  };
  // Standard output that takes nothing: a full device, a pipe that nothing reads, none at all.
  for (const auto& [name, to] : {std::pair{"FullStandardOutput", Output::DevFull},
                                 {"ClosedPipeForStandardOutput", Output::ClosedPipe},
                                 {"ClosedStandardOutput", Output::Closed}}) {
    // The prompt itself cannot be written, so the run stops with 101 before a DEL line is added:
    // the batch exists but is empty. There is no output to compare, so out stays unset.
    cases.push_back({.name = name,
                     .make = alpha_catalogue,
                     .input = "1111\r\n",
                     .options = {.stdout_to = to},
                     .number = 101,
                     .batch = ""});
  }
  // Standard error that takes nothing: the exit status still gives the number.
  for (const auto& [name, to] : {std::pair{"ClosedStandardError", Output::Closed},
                                 {"UnwritableStandardError", Output::DevFull}}) {
    // With no make there is no catalogue, so this is the stop of MissingCatalogue, number 2. The
    // report is lost with standard error, and Stop checks the status alone.
    cases.push_back({.name = name,
                     .input = "1111\r\n",
                     .options = {.stderr_to = to},
                     .out = prompt,
                     .number = 2});
  }
  return cases;
}

// Relies on reason being empty on entry, since the result is whether it was filled. The Windows
// reason goes before the sanitizer's.
bool skipped(const StopCase& c, std::string& reason) {
  if (!c.linux_only.empty() && windows_program()) {
    reason = c.linux_only;
  } else if (c.options.address_space != 0 && kSanitized) {
    reason = "a sanitized program reserves more address space than the limit";
  }
  return !reason.empty();
}

// A run of the case in `box`, which holds its fixtures.
Outcome run_case(const Sandbox& box, const StopCase& c, const RunOptions& options) {
  // Declared outside the condition so that the lock lasts until run has returned; a lock scoped to
  // the if would be gone before the program started.
  std::optional<WriteLock> writer;
  if (c.held) writer.emplace(box, *c.held);
  return run(box, c.args, c.input, options);
}

class Stop : public testing::TestWithParam<StopCase> {};

TEST_P(Stop, EndsTheRunWithItsReport) {
  const StopCase& c = GetParam();
  if (std::string reason; skipped(c, reason)) GTEST_SKIP() << reason;
  Sandbox box;
  // A row without fixtures leaves make empty, and calling an empty std::function throws.
  if (c.make) c.make(box);
  const Outcome outcome = run_case(box, c, c.options);
  if (c.out) {
    EXPECT_EQ(outcome.out, *c.out);
  }
  // Only a standard error captured in a file can be parsed for the number; rows that close or fill
  // it are judged by the exit status below.
  if (c.options.stderr_to == Output::File) {
    EXPECT_EQ(fixtures::report_number(outcome.err), c.number) << "stderr: " << outcome.err;
  }
  EXPECT_EQ(outcome.status, c.number);
  EXPECT_EQ(outcome.signal, 0);
  if (c.batch) {
    // An assertion, so that a missing batch fails as such and is not read.
    ASSERT_TRUE(box.exists("torol.bat"));
    EXPECT_EQ(box.read("torol.bat"), *c.batch);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Stop, testing::ValuesIn(stop_cases()),
                         [](const auto& p) { return p.param.name; });

// On a terminal's standard error the report is followed by the words, in any locale.
class StopInWords : public testing::TestWithParam<StopCase> {};

TEST_P(StopInWords, FollowsTheReport) {
  const StopCase& c = GetParam();
  // This covers every linux_only reason at once. The address-space check of skipped() is not
  // needed, because no row with words sets that limit.
  if (windows_program()) GTEST_SKIP() << "the Windows program's report has no words";
  Sandbox box;
  if (c.make) c.make(box);
  // Both runs share one Sandbox, so the second one meets the files that the first left behind,
  // torol.bat included.
  for (const char* locale : {"C.UTF-8", "C"}) {
    // A fresh copy keeps the row's other redirections, such as a full standard output, and
    // replaces only standard error and the locale.
    RunOptions options = c.options;
    options.stderr_to = Output::Terminal;
    options.locale = locale;
    const Outcome outcome = run_case(box, c, options);
    // The report closes with an empty line, so its end is the first double CR LF. Those 4 bytes
    // are kept with the report, and what follows must be exactly the words.
    const std::size_t end = outcome.err.find("\r\n\r\n");
    ASSERT_NE(end, std::string::npos) << outcome.err;
    EXPECT_EQ(fixtures::report_number(outcome.err.substr(0, end + 4)), c.number) << outcome.err;
    EXPECT_EQ(outcome.err.substr(end + 4), c.words);
    EXPECT_EQ(outcome.status, c.number);
  }
}

// Takes the rows from stop_cases() so that both suites share one table: giving a row words is
// enough to have it played here too.
std::vector<StopCase> told_in_words() {
  std::vector<StopCase> cases = stop_cases();
  std::erase_if(cases, [](const StopCase& c) { return c.words.empty(); });
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, StopInWords, testing::ValuesIn(told_in_words()),
                         [](const auto& p) { return p.param.name; });

// The place of an out-of-memory stop is in the program's code, the same from run to run.
TEST(FatalStop, OutOfMemoryIsLocatedInTheProgram) {
  if (windows_program()) GTEST_SKIP() << "the address-space limit is set through Linux";
  if (kSanitized) GTEST_SKIP() << "a sanitized program reserves more address space than the limit";
  Sandbox box;
  huge_catalogue_line(box);
  RunOptions options;
  options.address_space = kTightAddressSpace;
  std::vector<std::string> locations;
  // Each run gets a capture name of its own, and both read the same catalogue in the same Sandbox.
  for (const std::string capture : {"first", "second"}) {
    options.capture = capture;
    const Outcome outcome = run(box, {}, "1111\r\n", options);
    expect_stop(outcome, 203);
    // The checks in expect_stop let the test go on after a failure, so this assertion ends it
    // before a location is cut from a report that is too short.
    ASSERT_GE(outcome.err.size(), 28u);
    // The location is the 8 hexadecimal digits after the dollar sign.
    locations.push_back(outcome.err.substr(outcome.err.find('$') + 1, 8));
  }
  // An absolute address could differ between the runs when the system loads the program elsewhere,
  // so equal values speak for a location relative to the program.
  EXPECT_EQ(locations[0], locations[1]);
  EXPECT_NE(locations[0], "00000000");
  const unsigned long location = std::stoul(locations[0], nullptr, 16);
  // A place inside the program cannot lie beyond the end of its file, which bounds the location
  // from above.
  EXPECT_LT(location, std::filesystem::file_size(program_command().back()));
}

TEST(FatalStop, SecondRunWhileTheFirstHoldsTheBatch) {
  Sandbox box;
  alpha_catalogue(box);
  Running first(box, {});
  // The batch is opened before the prompt is written, so seeing the prompt means that the first
  // run already holds it. Starting the second run earlier would be a race.
  ASSERT_TRUE(first.wait_for_output(fixtures::kPrompt));
  RunOptions apart;
  // Keeps the second run's captured output apart from that of the first, which is still running.
  apart.capture = "second";
  const Outcome second = run(box, {}, "1111\r\n", apart);
  expect_stop(second, 5);
  // The second run stops at the batch, before its prompt, although its input was ready.
  EXPECT_EQ(second.out, "");
  first.send("1111\r\n");
  const Outcome outcome = first.finish();
  EXPECT_EQ(outcome.status, 0);
  // One DEL line, from the first run: the refused one neither emptied the batch nor added to it.
  EXPECT_EQ(box.read("torol.bat"), fixtures::del_line("1111"));
}

// Faults come from the platform: signals on Linux.
TEST(FatalStop, FaultWhileWaitingKeepsTheFinishedBatchLines) {
  if (windows_program()) GTEST_SKIP() << "signals are a Linux matter";
  Sandbox box;
  alpha_catalogue(box);
  Running program(box, {});
  // Waits until the query is answered, so that the signal arrives after the DEL line was made and
  // not in the middle of the lookup.
  ASSERT_TRUE(answer_query(program, "1111\r\n"));
  program.signal(SIGFPE);
  const Outcome outcome = program.finish();
  // The output ends at the wait for ENTER; the fault adds nothing to standard output.
  EXPECT_EQ(outcome.out,
            std::string(fixtures::kPrompt) + fixtures::found("1111", kAlpha) + "ENTER");
  expect_stop(outcome, 200);
  EXPECT_EQ(box.read("torol.bat"), fixtures::del_line("1111"));
}

TEST(FatalStop, SegmentationFaultIsAccessViolation) {
  if (windows_program()) GTEST_SKIP() << "signals are a Linux matter";
  Sandbox box;
  Running program(box, {});
  // The prompt comes before the catalogue is needed, so this test can do without one. Waiting for
  // it makes sure that the program is up when the signal is sent.
  ASSERT_TRUE(program.wait_for_output(fixtures::kPrompt));
  program.signal(SIGSEGV);
  expect_stop(program.finish(), 216);
}

}  // namespace
}  // namespace e2e
