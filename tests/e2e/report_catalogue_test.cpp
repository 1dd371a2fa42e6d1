// quernix-report's catalogue by its kind (a regular file, a pipe read to its end, the kinds it
// refuses, one that does not fit in memory), and the images of its walk, each file once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "e2e/companions.h"
#include "e2e/harness.h"
#include "e2e/refused_kinds.h"
#include "e2e/same_file_cases.h"
#include "support/fixtures.h"

namespace e2e {
namespace {
namespace fs = std::filesystem;

// Lines for people end as the system's do.
std::string ends(std::string_view text) {
  std::string out;
  for (const char c : text) out += c == '\n' && windows_program() ? "\r\n" : std::string(1, c);
  return out;
}
constexpr std::string_view kGameRow =
    "identified\t384\t272\tGAME.CAS\tGame\tGAME.CAS\t1\ttrue\t\t\n";
constexpr std::string_view kOneIdentified =
    "Checked 1 image: 1 identified (0 of them with a name that differs), 0 unknown, 0 broken (0 "
    "not-cas, 0 bad-header, 0 short, 0 no-raw-crc), 0 unreadable.\n";

class ReportSameFile : public testing::TestWithParam<SameFileCase> {};

// A folder's entry as the walk names it: joined with the system's separator, which TSV writes
// doubled when it is a backslash.
std::string as_joined(const std::string& path) {
  if (!windows_program() || !path.starts_with("./")) return path;
  return ".\\\\" + path.substr(2);
}

TEST_P(ReportSameFile, IsOneImage) {
  const SameFileCase& c = GetParam();
  Sandbox box;
  same_file_collection(box);
  c.setup(box);
  std::vector<std::string> args = {"--tsv"};
  if (!c.args.empty()) args.emplace_back("--");
  args.insert(args.end(), c.args.begin(), c.args.end());
  const Outcome outcome = run_report(box, args);

  const bool agrees = c.game == "GAME.CAS" || c.game == "./GAME.CAS";
  std::string tsv = std::string(kReportTsvHeader) + "identified\t384\t272\t" + as_joined(c.game) +
                    "\tGame\tGAME.CAS\t1\t" + (agrees ? "true" : "false") + "\t\t\n";
  if (c.fresh) tsv += "unknown\t7\t145\t" + as_joined(*c.fresh) + "\t\t\t\t\t\t\n";
  EXPECT_EQ(outcome.out, tsv);
  EXPECT_EQ(
      outcome.err,
      ends(std::string("Checked ") + (c.fresh ? "2 images" : "1 image") + ": 1 identified (" +
           (agrees ? "0" : "1") + " of them with a name that differs), " + (c.fresh ? "1" : "0") +
           " unknown, 0 broken (0 not-cas, 0 bad-header, 0 short, 0 no-raw-crc), 0 "
           "unreadable.\n"));
  EXPECT_EQ(outcome.status, c.fresh ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReportSameFile, testing::ValuesIn(same_file_cases()),
                         [](const testing::TestParamInfo<SameFileCase>& param) {
                           return param.param.label;
                         });

// A kind of file that is never read as the catalogue: refused by what it is, before any result.
struct RefusedKind {
  std::string label;
  std::function<std::string(const Sandbox&)> make;  // the catalogue's name; empty: not here
  std::string kind;
};

void PrintTo(const RefusedKind& c, std::ostream* os) { *os << c.label; }

std::vector<RefusedKind> refused_kinds() {
  if (windows_program()) {
    return {
        {"Folder",
         [](const Sandbox& box) {
           box.make_directory("cat");
           return std::string("cat");
         },
         "a folder"},
        {"NulDevice", [](const Sandbox&) { return std::string("NUL"); }, "a character device"},
    };
  }
  return {
      {"Folder",
       [](const Sandbox& box) {
         box.make_directory("cat");
         return std::string("cat");
       },
       "a folder"},
      {"DevZero", [](const Sandbox&) { return std::string("/dev/zero"); }, "a character device"},
      {"LinkToDevZero",
       [](const Sandbox& box) {
         fs::create_symlink("/dev/zero", box.work() / "cat");
         return std::string("cat");
       },
       "a character device"},
      {"Socket",
       [](const Sandbox& box) { return make_socket(box, "cat") ? std::string("cat") : ""; },
       "a socket"},
      {"BlockDevice", [](const Sandbox&) { return block_device().value_or(""); }, "a block device"},
  };
}

class ReportCatalogueKind : public testing::TestWithParam<RefusedKind> {};

TEST_P(ReportCatalogueKind, IsRefusedBeforeAnyResult) {
  const RefusedKind& c = GetParam();
  Sandbox box;
  box.write("GAME.CAS", fixtures::game_image());
  const std::string name = c.make(box);
  if (name.empty()) GTEST_SKIP() << "this machine cannot make " << c.kind << " here";
  const Outcome outcome = run_report(box, {"--catalogue", name, "GAME.CAS"});
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(
      outcome.err,
      ends("quernix-report: " + name + ": the catalogue is " + c.kind + "; only " +
           (windows_program() ? "a regular file" : "a regular file or a pipe") + " is read\n"));
  EXPECT_EQ(outcome.status, 2);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReportCatalogueKind, testing::ValuesIn(refused_kinds()),
                         [](const testing::TestParamInfo<RefusedKind>& param) {
                           return param.param.label;
                         });

class ReportCataloguePipe : public testing::Test {
 protected:
  void SetUp() override {
    if (windows_program()) GTEST_SKIP() << "quernix-report.exe reads a regular file only";
    box.write("GAME.CAS", fixtures::game_image());
    box.write("source.txt", fixtures::catalogue({kSameFileGame}));
  }

  // quernix-report started through bash, which gives the catalogue as `catalogue`, a word of
  // its command line such as a process substitution.
  Outcome through_bash(const std::string& catalogue, RunOptions options = {}) {
    options.command = {"/bin/bash", "-c",
                       "exec \"$0\" --tsv --catalogue " + catalogue + " GAME.CAS",
                       report_command().front()};
    options.capture = "report";
    return run(box, {}, "", options);
  }

  static void expect_identified(const Outcome& outcome) {
    EXPECT_EQ(outcome.out, std::string(kReportTsvHeader) + std::string(kGameRow));
    EXPECT_EQ(outcome.err, kOneIdentified);
    EXPECT_EQ(outcome.status, 0);
  }

  Sandbox box;
};

// The writer comes only once the program has the FIFO open for reading: a writer's
// non-blocking open fails with ENXIO while no reader has it, in a bounded wait. The program must
// have waited for it, as any reader of a FIFO does, not read the FIFO as empty.
void late_writer(const Sandbox& box, RunOptions options) {
  options.command = report_command();
  options.capture = "report";
  Running program(box, {"--tsv", "--catalogue", "fifo.txt", "GAME.CAS"}, options);
  const std::string fifo = (box.work() / "fifo.txt").string();
  int writer = -1;
  for (int tries = 0; tries < 10'000 && writer < 0; ++tries) {
    writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer < 0 && errno != ENXIO) break;
    if (writer < 0) ::usleep(1000);
  }
  ASSERT_GE(writer, 0) << "no reader waited at the FIFO: the program read it as empty or never "
                          "opened it";
  const std::string text = box.read("source.txt");
  // A record in two writes: the reader reads on to the end, not to a pause.
  const std::size_t half = text.size() / 2;
  EXPECT_EQ(::write(writer, text.data(), half), static_cast<ssize_t>(half));
  EXPECT_EQ(::write(writer, text.data() + half, text.size() - half),
            static_cast<ssize_t>(text.size() - half));
  ::close(writer);
  const Outcome outcome = program.finish();
  EXPECT_EQ(outcome.out, std::string(kReportTsvHeader) + std::string(kGameRow));
  EXPECT_EQ(outcome.err, kOneIdentified);
  EXPECT_EQ(outcome.status, 0);
}

TEST_F(ReportCataloguePipe, FifoWithALateWriter) {
  box.make_fifo("fifo.txt");
  late_writer(box, {});
}

// Without /proc the FIFO is opened by its name again, and still waits for its writer.
TEST_F(ReportCataloguePipe, FifoWithALateWriterWithoutProc) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers' runtime needs /proc";
  RunOptions options;
  options.without_proc = true;
  if (run_report(box, {"--version"}, options).status == kNoNamespace) {
    GTEST_SKIP() << "no mount namespace can be made here";
  }
  box.make_fifo("fifo.txt");
  late_writer(box, options);
}

TEST_F(ReportCataloguePipe, ProcessSubstitution) {
  expect_identified(through_bash("<(cat source.txt)"));
}

// Standard input, a pipe, given as /dev/fd/0; the catalogue comes in two parts and ends when the
// pipe is closed.
TEST_F(ReportCataloguePipe, PipeOnADescriptor) {
  RunOptions options;
  options.command = report_command();
  options.capture = "report";
  Running program(box, {"--tsv", "--catalogue", "/dev/fd/0", "GAME.CAS"}, options);
  const std::string text = box.read("source.txt");
  program.send(text.substr(0, 5));
  program.send(text.substr(5));
  expect_identified(program.finish());
}

constexpr unsigned long long kTightAddressSpace = 64ull << 20;
constexpr std::string_view kTooBig =
    ": the catalogue does not fit in the memory the program may use; reading stopped\n";

// A catalogue larger than the memory the program may take stops the read with its own words,
// before any result: a sparse file of 1 GiB without a line end, and a pipe that never ends.
TEST_F(ReportCataloguePipe, MemoryLimit) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers reserve more address space than the limit";
  {
    const int fd = ::open((box.work() / "huge.txt").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, 1ll << 30), 0);
    ::close(fd);
  }
  RunOptions options;
  options.address_space = kTightAddressSpace;
  const Outcome file = run_report(box, {"--catalogue", "huge.txt", "GAME.CAS"}, options);
  EXPECT_EQ(file.out, "");
  EXPECT_EQ(file.err, "quernix-report: huge.txt" + std::string(kTooBig));
  EXPECT_EQ(file.status, 2);

  const Outcome pipe = through_bash("<(cat /dev/zero)", options);
  EXPECT_EQ(pipe.out, "");
  EXPECT_TRUE(pipe.err.starts_with("quernix-report: /dev/fd/")) << pipe.err;
  EXPECT_TRUE(pipe.err.ends_with(kTooBig)) << pipe.err;
  EXPECT_EQ(pipe.status, 2);
}

}  // namespace
}  // namespace e2e
