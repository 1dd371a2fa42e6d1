// Fatal stops: the report on standard error, the exit status, and what stays behind.
#include <gtest/gtest.h>

#include <csignal>

#include "fixtures.h"
#include "harness.h"

namespace e2e {
namespace {

const Record kAlpha{"Alfa", "ALFA.CAS", "1111"};

// The report with `number` and exit status `number`.
void expect_stop(const Outcome& outcome, int number) {
  EXPECT_EQ(report_number(outcome.err), number) << "stderr: " << outcome.err;
  EXPECT_EQ(outcome.status, number);
  EXPECT_EQ(outcome.signal, 0);
}

TEST(FatalStop, MissingCatalogueStopsWithTwoAfterThePrompt) {
  Sandbox box;
  const Outcome outcome = run(box, {}, "1111\r\n");
  EXPECT_EQ(outcome.out, kPrompt);
  expect_stop(outcome, 2);
  ASSERT_TRUE(box.exists("torol.bat"));
  EXPECT_EQ(box.read("torol.bat"), "");
}

// report_number takes only a report whose second line repeats the location of the first.
TEST(FatalStop, ReportLinesRepeatTheLocation) {
  Sandbox box;
  expect_stop(run(box, {}, ""), 2);
}

TEST(FatalStop, CatalogueThatIsADirectoryIsAccessDenied) {
  Sandbox box;
  box.make_directory("quernixa.txt");
  const Outcome outcome = run(box, {}, "1111\r\n");
  EXPECT_EQ(outcome.out, kPrompt);
  expect_stop(outcome, 5);
}

TEST(FatalStop, ReadOnlyBatchStopsBeforeAnyOutput) {
  Sandbox box;
  box.write("quernixa.txt", catalogue({kAlpha}));
  box.write("torol.bat", "DEL \"KEEP.CAS\"\r\n");
  box.make_read_only("torol.bat");
  const Outcome outcome = run(box, {}, "1111\r\n");
  EXPECT_EQ(outcome.out, "");
  expect_stop(outcome, 5);
  EXPECT_EQ(box.read("torol.bat"), "DEL \"KEEP.CAS\"\r\n");
}

TEST(FatalStop, BatchThatIsADirectoryStopsBeforeAnyOutput) {
  Sandbox box;
  box.make_directory("torol.bat");
  const Outcome outcome = run(box, {"*"}, "");
  EXPECT_EQ(outcome.out, "");
  expect_stop(outcome, 5);
}

struct BrokenOutputCase {
  std::string name;
  Output stdout_to;
};

void PrintTo(const BrokenOutputCase& c, std::ostream* os) { *os << c.name; }

class BrokenOutput : public testing::TestWithParam<BrokenOutputCase> {};

TEST_P(BrokenOutput, IsWriteFailureWithTheReport) {
  Sandbox box;
  box.write("quernixa.txt", catalogue({kAlpha}));
  RunOptions options;
  options.stdout_to = GetParam().stdout_to;
  const Outcome outcome = run(box, {}, "1111\r\n", options);
  expect_stop(outcome, 101);
  EXPECT_EQ(box.read("torol.bat"), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, BrokenOutput,
                         testing::Values(BrokenOutputCase{"DevFull", Output::DevFull},
                                         BrokenOutputCase{"ClosedPipe", Output::ClosedPipe},
                                         BrokenOutputCase{"Closed", Output::Closed}),
                         [](const auto& p) { return p.param.name; });

TEST(FatalStop, ClosedStandardErrorStillGivesTheNumber) {
  Sandbox box;
  RunOptions options;
  options.stderr_to = Output::Closed;
  const Outcome outcome = run(box, {}, "1111\r\n", options);
  EXPECT_EQ(outcome.out, kPrompt);
  EXPECT_EQ(outcome.status, 2);
}

TEST(FatalStop, UnwritableStandardErrorStillGivesTheNumber) {
  Sandbox box;
  RunOptions options;
  options.stderr_to = Output::DevFull;
  const Outcome outcome = run(box, {}, "1111\r\n", options);
  EXPECT_EQ(outcome.status, 2);
}

TEST(FatalStop, SecondRunWhileTheFirstHoldsTheBatch) {
  Sandbox box;
  box.write("quernixa.txt", catalogue({kAlpha}));
  Running first(box, {});
  ASSERT_TRUE(first.wait_for_output(kPrompt));
  RunOptions apart;
  apart.capture = "second";
  const Outcome second = run(box, {}, "1111\r\n", apart);
  EXPECT_EQ(report_number(second.err), 5) << second.err;
  EXPECT_EQ(second.status, 5);
  EXPECT_EQ(second.out, "");
  first.send("1111\r\n");
  const Outcome outcome = first.finish();
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(box.read("torol.bat"), del_line("1111"));
}

// Faults come from the platform: signals on Linux.
TEST(FatalStop, FaultWhileWaitingKeepsTheFinishedBatchLines) {
  if (windows_program()) GTEST_SKIP() << "signals are a Linux matter";
  Sandbox box;
  box.write("quernixa.txt", catalogue({kAlpha}));
  Running program(box, {});
  ASSERT_TRUE(answer_query(program, "1111\r\n"));
  program.signal(SIGFPE);
  const Outcome outcome = program.finish();
  EXPECT_EQ(outcome.out, std::string(kPrompt) + found("1111", kAlpha) + "ENTER");
  expect_stop(outcome, 200);
  EXPECT_EQ(box.read("torol.bat"), del_line("1111"));
}

TEST(FatalStop, SegmentationFaultIsAccessViolation) {
  if (windows_program()) GTEST_SKIP() << "signals are a Linux matter";
  Sandbox box;
  Running program(box, {});
  ASSERT_TRUE(program.wait_for_output(kPrompt));
  program.signal(SIGSEGV);
  expect_stop(program.finish(), 216);
}

TEST(FatalStop, CatalogueLockedByAWriterIsAccessDenied) {
  if (windows_program()) GTEST_SKIP() << "open-file-description locks are a Linux matter";
  Sandbox box;
  box.write("quernixa.txt", catalogue({kAlpha}));
  const Outcome outcome = [&] {
    const WriteLock writer(box, "quernixa.txt");
    return run(box, {}, "1111\r\n");
  }();
  EXPECT_EQ(outcome.out, kPrompt);
  expect_stop(outcome, 5);
}

TEST(FatalStop, UnreadableCatalogueIsAccessDenied) {
  if (windows_program()) GTEST_SKIP() << "permission bits are a Linux matter";
  Sandbox box;
  box.write("quernixa.txt", catalogue({kAlpha}));
  std::filesystem::permissions(box.work() / "quernixa.txt", std::filesystem::perms::none);
  RunOptions options;
  options.unprivileged = true;
  const Outcome outcome = run(box, {}, "1111\r\n", options);
  EXPECT_EQ(outcome.out, kPrompt);
  expect_stop(outcome, 5);
}

TEST(FatalStop, CatalogueLineBeyondTheAddressSpaceIsOutOfMemory) {
  if (windows_program()) GTEST_SKIP() << "the address-space limit is set through Linux";
#ifdef QUERNIX_SANITIZED
  GTEST_SKIP() << "a sanitized program reserves more address space than the limit";
#endif
  Sandbox box;
  // One line of 96 MiB under a limit of 64 MiB: the line cannot be held whole.
  box.write("quernixa.txt", std::string(96u << 20, 'x'));
  RunOptions options;
  options.address_space = 64ull << 20;
  const Outcome outcome = run(box, {}, "1111\r\n", options);
  EXPECT_EQ(outcome.out, kPrompt);
  expect_stop(outcome, 203);
}

}  // namespace
}  // namespace e2e
