// The frame the companion programs share: the same words for a usage error, `--help`,
// `--version` and `--` as Linux tools have them, operands taken exactly as they are spelt, a
// missing PATH, and a fault reported in one line with status 3.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/companions.h"
#include "e2e/harness.h"
#include "support/fixtures.h"
#include "support/report_texts.h"

namespace e2e {
namespace {
namespace fs = std::filesystem;

enum class Program { Torol, Report, Add };

std::string name_of(Program program) {
  switch (program) {
    case Program::Torol:
      return "quernix-torol";
    case Program::Report:
      return "quernix-report";
    case Program::Add:
      return "quernix-add";
  }
  return {};
}

// quernix-report and quernix-add are Windows programs too: QUERNIX_REPORT_CMD and
// QUERNIX_ADD_CMD name them under Wine.
bool runs_here(Program program) {
  return program == Program::Report || (program == Program::Add && windows_add()) ||
         !windows_program();
}

Outcome run_companion(const Sandbox& box, Program program, const std::vector<std::string>& args,
                      RunOptions options = {}) {
  if (!options.locale) options.locale = "C";
  switch (program) {
    case Program::Torol:
      return run_torol(box, args, options);
    case Program::Report:
      return run_report(box, args, options);
    case Program::Add:
      break;
  }
  return run_add(box, args, options);
}

// Lines for people end as the system's do.
std::string ends(std::string_view text) {
  std::string out;
  for (const char c : text) out += c == '\n' && windows_program() ? "\r\n" : std::string(1, c);
  return out;
}

std::string usage_error(Program program, std::string_view reason) {
  return ends(name_of(program) + ": " + std::string(reason) + " (see " + name_of(program) +
              " --help)\n");
}

struct UsageCase {
  std::string name;
  std::vector<Program> programs;
  std::vector<std::string> args;
  std::string reason;
};

void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

constexpr Program kTorol = Program::Torol;
constexpr Program kReport = Program::Report;
constexpr Program kAdd = Program::Add;

std::vector<UsageCase> usage_cases() {
  const std::vector<Program> all = {kTorol, kReport, kAdd};
  return {
      {"ShortH", all, {"-h"}, "-h: no such option"},
      {"Misspelt", all, {"--hlep"}, "--hlep: no such option"},
      {"OtherCase", all, {"--HELP"}, "--HELP: no such option"},
      {"Abbreviated", {kReport, kAdd}, {"--cat", "x.txt"}, "--cat: no such option"},
      {"Dash", all, {"-"}, "-: no such option"},
      {"JoinedUnknown", all, {"--bogus=1"}, "--bogus=1: no such option"},
      {"FirstOfTwo", all, {"-a", "-b"}, "-a: no such option"},
      // The first word that decides, decides: a mistake before --help is a mistake.
      {"BeforeHelp", all, {"--bogus", "--help"}, "--bogus: no such option"},
      {"AfterAPath", all, {"GAME.CAS", "-x"}, "-x: no such option"},
      {"HelpWithAValue", all, {"--help=yes"}, "--help: takes no value"},
      {"FlagWithAValue", {kTorol, kAdd}, {"--apply=yes"}, "--apply: takes no value"},
      {"ReportFlagWithAValue", {kReport}, {"--tsv="}, "--tsv: takes no value"},
      {"NoCatalogueName", {kReport, kAdd}, {"--catalogue"}, "--catalogue: needs a value"},
      {"EmptyCatalogueName", {kReport, kAdd}, {"--catalogue", ""}, "--catalogue: needs a value"},
      {"EmptyJoinedName", {kReport, kAdd}, {"--catalogue="}, "--catalogue: needs a value"},
      {"TwoCatalogues",
       {kReport, kAdd},
       {"--catalogue", "a.txt", "--catalogue=b.txt"},
       "--catalogue: given twice"},
      {"NoFolder", {kTorol}, {"--move-to"}, "--move-to: needs a value"},
      {"TwoFolders", {kTorol}, {"--move-to", "a", "--move-to", "b"}, "--move-to: given twice"},
      {"BothActions", {kTorol}, {"--move-to", "kept", "--apply"}, "--apply: not with --move-to"},
      {"BothFormats", {kReport}, {"--json", "--tsv"}, "--tsv: not with --json"},
      // The batch names the files of one folder: there is nothing to recurse into.
      {"RecursiveWithoutAPath", {kTorol}, {"--recursive"}, "--recursive: needs a PATH"},
  };
}

class UsageError : public testing::TestWithParam<UsageCase> {};

TEST_P(UsageError, ReadsAlikeInEveryCompanionAndTouchesNothing) {
  for (const Program program : GetParam().programs) {
    if (!runs_here(program)) continue;
    SCOPED_TRACE(name_of(program));
    Sandbox box;
    const std::string catalogue = fixtures::catalogue({{"J\xE1t\xE9k", "GAME.CAS", "384"}});
    box.write("quernixa.txt", catalogue);
    box.write("torol.bat", "DEL \"GAME.CAS\"\r\n");
    box.write("GAME.CAS", fixtures::game_image());
    box.make_directory("kept");
    const Outcome outcome = run_companion(box, program, GetParam().args);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, usage_error(program, GetParam().reason));
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(box.read("quernixa.txt"), catalogue);
    EXPECT_EQ(box.read("GAME.CAS"), fixtures::game_image());
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, UsageError, testing::ValuesIn(usage_cases()),
                         [](const auto& p) { return p.param.name; });

// --help and --version act where they come, as Linux tools have them; after `--` a word is a
// PATH, whatever it spells.
TEST(Companion, HelpAndVersionActWhereTheyCome) {
  for (const Program program : {kTorol, kReport, kAdd}) {
    if (!runs_here(program)) continue;
    SCOPED_TRACE(name_of(program));
    Sandbox box;
    const std::string own = program == kTorol    ? "--by-crc"
                            : program == kReport ? "--tsv"
                                                 : "--apply";
    const Outcome help = run_companion(box, program, {own, "--help", "-x"});
    EXPECT_TRUE(help.out.starts_with(ends("Usage: " + name_of(program) + " "))) << help.out;
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.status, 0);
    // Two options that exclude each other are not weighed once the help is asked for.
    const std::vector<std::string> both =
        program == kTorol    ? std::vector<std::string>{"--apply", "--move-to", "kept", "--help"}
        : program == kReport ? std::vector<std::string>{"--tsv", "--json", "--help"}
                             : std::vector<std::string>{"--apply", "--apply", "--help"};
    EXPECT_EQ(run_companion(box, program, both).status, 0);
    const Outcome version = run_companion(box, program, {"--version", "--bogus"});
    EXPECT_EQ(version.out, ends(name_of(program) + " " QUERNIX_VERSION "\n"));
    EXPECT_EQ(version.status, 0);
    EXPECT_FALSE(box.exists("quernixa.txt"));
  }
}

// On Windows `/?` is the help by its Windows name: alone the same as `--help`, beside another
// argument before `--` a usage error; after `--` it is a PATH (a pattern in the drive's root).
// Elsewhere it is always a PATH.
struct SlashCase {
  std::string name;
  std::vector<std::string> args;
  std::string windows_reason;  // the usage error on Windows; empty: the help
};

void PrintTo(const SlashCase& c, std::ostream* os) { *os << c.name; }

class SlashQuestionMark : public testing::TestWithParam<SlashCase> {};

TEST_P(SlashQuestionMark, IsTheHelpOnlyAloneAndOnlyOnWindows) {
  for (const Program program : {kTorol, kReport, kAdd}) {
    if (!runs_here(program)) continue;
    SCOPED_TRACE(name_of(program));
    Sandbox box;
    const std::string catalogue = fixtures::catalogue({{"J\xE1t\xE9k", "GAME.CAS", "384"}});
    box.write("quernixa.txt", catalogue);
    box.write("torol.bat", "DEL \"GAME.CAS\"\r\n");
    box.write("GAME.CAS", fixtures::game_image());
    const Outcome outcome = run_companion(box, program, GetParam().args);
    EXPECT_EQ(box.read("quernixa.txt"), catalogue);
    EXPECT_EQ(box.read("torol.bat"), "DEL \"GAME.CAS\"\r\n");
    EXPECT_EQ(box.read("GAME.CAS"), fixtures::game_image());
    if (windows_program() && GetParam().windows_reason.empty()) {
      EXPECT_EQ(outcome.out, run_companion(box, program, {"--help"}).out);
      EXPECT_EQ(outcome.err, "");
      EXPECT_EQ(outcome.status, 0);
    } else if (windows_program()) {
      // quernix-add knows no --tsv: the word before `/?` is refused first.
      const std::string reason = program == kAdd && GetParam().args.front() == "--tsv"
                                     ? "--tsv: no such option"
                                     : GetParam().windows_reason;
      EXPECT_EQ(outcome.out, "");
      EXPECT_EQ(outcome.err, usage_error(program, reason));
      EXPECT_EQ(outcome.status, 2);
    } else if ((program == kTorol && GetParam().args.size() == 1) ||
               (program == kReport && GetParam().args.back() != "--help")) {
      // quernix-torol and quernix-report take it for a PATH that does not exist.
      const std::string missing = name_of(program) + ": /?: does not exist (";
      EXPECT_NE(outcome.err.find(ends(missing)), std::string::npos) << outcome.err;
      EXPECT_EQ(outcome.status, 1);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SlashQuestionMark,
    testing::Values(
        SlashCase{"Alone", {"/?"}, ""},
        SlashCase{"WithAPath", {"/?", "GAME.CAS"}, "/?: only alone, without other arguments"},
        SlashCase{"AfterAnOption", {"--tsv", "/?"}, "/?: only alone, without other arguments"},
        SlashCase{"BeforeHelp", {"/?", "--help"}, "/?: only alone, without other arguments"}),
    [](const auto& p) { return p.param.name; });

// After `--` a word is a PATH whatever it spells: `/?` too, on Windows a pattern of one-letter
// names in the drive's root, which match nothing there.
TEST(Companion, SlashQuestionMarkAfterTheEndIsAPath) {
  Sandbox box;
  box.write("quernixa.txt", "");
  const Outcome outcome = run_companion(box, kReport, {"--", "/?"});
  EXPECT_TRUE(outcome.err.starts_with(ends("quernix-report: /?: does not exist ("))) << outcome.err;
  EXPECT_EQ(outcome.status, 1);
}

// A PATH names exactly the file it spells: no list syntax, no splitting at a comma, no empty
// list for the current folder. Decoys stand where a misreading would land.
class Operand : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    box.write("quernixa.txt", "");
    box.write("[ab]", fixtures::cas_image(1, 17, "\x01"));
    box.write("[a,b]", fixtures::cas_image(1, 17, "\x02"));
    box.write("[]", fixtures::cas_image(1, 17, "\x03"));
    box.write("a,b", fixtures::cas_image(1, 17, "\x04"));
    for (const char* decoy : {"a", "b", "ab", "x.cas"}) {
      box.write(decoy, fixtures::cas_image(1, 17, "\x09"));
    }
  }
  std::vector<std::string> paths(std::vector<std::string> options) const {
    if (GetParam()) options.emplace_back("--");
    for (const char* path : {"[ab]", "[a,b]", "[]", "a,b"}) options.emplace_back(path);
    return options;
  }
  Sandbox box;
};

TEST_P(Operand, InQuernixReportNamesTheFileItSpells) {
  const Outcome outcome = run_companion(box, kReport, paths({"--tsv"}));
  EXPECT_EQ(outcome.out,
            "status\traw_crc\tsize\tpath\tfull_name\tfile_name\tline\tname_agrees\tduplicate_of\t"
            "reason\n"
            "unknown\t1\t145\t[ab]\t\t\t\t\t\t\n"
            "unknown\t2\t145\t[a,b]\t\t\t\t\t\t\n"
            "unknown\t3\t145\t[]\t\t\t\t\t\t\n"
            "unknown\t4\t145\ta,b\t\t\t\t\t\t\n");
  EXPECT_EQ(outcome.status, 1);
}

TEST_P(Operand, InQuernixAddNamesTheFileItSpells) {
  const Outcome outcome = run_companion(box, kAdd, paths({"--apply"}));
  EXPECT_EQ(outcome.out,
            add_lines("[ab]: added\n    [ab]\n    [ab]\n    1\n"
                      "[a,b]: added\n    [a,b]\n    [a,b]\n    2\n"
                      "[]: added\n    []\n    []\n    3\n"
                      "a,b: added\n    a,b\n    a,b\n    4\n"
                      "4 images: 4 added, 0 already in the catalogue, 0 duplicates, 0 left out\n"
                      "quernixa.txt: 0 bytes before the append, 56 bytes after\n"));
  EXPECT_EQ(outcome.err, add_lines(fixtures::kAddKeepsNoCopy));
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(box.read("quernixa.txt"),
            "[ab]\r\n[ab]\r\n1\r\n[a,b]\r\n[a,b]\r\n2\r\n[]\r\n[]\r\n3\r\na,b\r\na,b\r\n4\r\n");
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutTheEnd, Operand, testing::Bool(),
                         [](const auto& p) { return p.param ? "AfterTheEnd" : "Bare"; });

// A PATH that does not exist is status 1 in both programs that take PATHs: the run goes on with
// the other PATHs and says the missing one.
TEST(Companion, AMissingPathIsStatusOneAndTheRunGoesOn) {
  Sandbox box;
  box.write("quernixa.txt", fixtures::catalogue({{"J\xE1t\xE9k", "GAME.CAS", "384"}}));
  box.write("GAME.CAS", fixtures::game_image());
  const Outcome reported = run_companion(box, kReport, {"--tsv", "gone.cas", "GAME.CAS"});
  EXPECT_NE(reported.out.find("identified\t384\t272\tGAME.CAS\t"), std::string::npos)
      << reported.out;
  EXPECT_TRUE(reported.err.starts_with(ends("quernix-report: gone.cas: does not exist (")))
      << reported.err;
  EXPECT_EQ(reported.status, 1);
  box.write("NEW.CAS", fixtures::cas_image(1, 17, "\x07"));
  const Outcome added = run_companion(box, kAdd, {"gone.cas", "NEW.CAS"});
  EXPECT_EQ(added.out,
            add_lines(std::string("gone.cas: left out: not found (") +
                      (windows_add() ? "File not found." : "No such file or directory") +
                      ")\n"
                      "NEW.CAS: would be added\n    NEW\n    NEW.CAS\n    7\n"
                      "2 images: 1 would be added, 0 already in the catalogue, 0 duplicates, 1 "
                      "left out\n"));
  EXPECT_EQ(added.status, 1);
}

// A fault ends a companion with one line in its own name and status 3; test builds raise the
// fault that QUERNIX_TEST_FAULT names as soon as the program has started.
struct FaultCase {
  std::string name;
  std::string words;
};

class Fault : public testing::TestWithParam<FaultCase> {};

TEST_P(Fault, IsOneLineInTheProgramsNameAndStatusThree) {
  for (const Program program : {kTorol, kReport, kAdd}) {
    if (!runs_here(program)) continue;
    SCOPED_TRACE(name_of(program));
    Sandbox box;
    box.write("quernixa.txt", "");
    RunOptions options;
    options.environment = {{"QUERNIX_TEST_FAULT", GetParam().words}};
    const Outcome outcome = run_companion(box, program, {}, options);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, ends(name_of(program) + ": internal error: " + GetParam().words + "\n"));
    EXPECT_EQ(outcome.status, 3);
    EXPECT_EQ(box.read("quernixa.txt"), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, Fault,
                         testing::Values(FaultCase{"Segv", "segmentation fault"},
                                         FaultCase{"Bus", "bus error"},
                                         FaultCase{"Fpe", "floating point exception"},
                                         FaultCase{"Ill", "illegal instruction"}),
                         [](const auto& p) { return p.param.name; });

// Started without any standard stream, a companion ends as one whose report could not be
// written (status 1), and changes nothing but what it was asked to.
TEST(Companion, WithoutStandardStreamsTheReportIsNotWritten) {
  for (const Program program : {kTorol, kReport, kAdd}) {
    if (!runs_here(program)) continue;
    if (windows_program()) GTEST_SKIP() << "closed descriptors are a Linux matter";
    SCOPED_TRACE(name_of(program));
    Sandbox box;
    const std::string catalogue = fixtures::catalogue({{"J\xE1t\xE9k", "GAME.CAS", "384"}});
    box.write("quernixa.txt", catalogue);
    box.write("torol.bat", "DEL \"GAME.CAS\"\r\n");
    box.write("GAME.CAS", fixtures::game_image());
    box.write("NEW.CAS", fixtures::cas_image(1, 17, "\x07"));
    RunOptions options;
    options.stdin_closed = true;
    options.stdout_to = Output::Closed;
    options.stderr_to = Output::Closed;
    const std::vector<std::string> args =
        program == kAdd ? std::vector<std::string>{"--apply"} : std::vector<std::string>{};
    const Outcome outcome = run_companion(box, program, args, options);
    EXPECT_EQ(outcome.status, 1);  // the report could not be written
    EXPECT_EQ(box.read("GAME.CAS"), fixtures::game_image());
    EXPECT_EQ(box.read("torol.bat"), "DEL \"GAME.CAS\"\r\n");
    EXPECT_EQ(box.read("quernixa.txt"),
              program == kAdd ? catalogue + "NEW\r\nNEW.CAS\r\n7\r\n" : catalogue);
  }
}

// A standard stream the program was started without never becomes a file it opens: seen from
// inside, quernix-report started without any reads its catalogue from a FIFO through a
// descriptor above 2 while it waits for the rest of it. (The frame holds the streams the same
// way for all three.)
TEST(Companion, AClosedStandardStreamIsHeldBeforeTheFirstOpen) {
  if (windows_program()) GTEST_SKIP() << "descriptors are a Linux matter";
  Sandbox box;
  box.make_fifo("catalogue.fifo");
  const fs::path fifo = fs::canonical(box.work() / "catalogue.fifo");
  // Held for reading and writing, so that neither end waits and the reader waits for more.
  const int writer = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  RunOptions options;
  options.command = report_command();
  options.capture = "report";
  options.stdin_closed = true;
  options.stdout_to = Output::Closed;
  options.stderr_to = Output::Closed;
  Running report(box, {"--catalogue", fifo.string(), "--", "gone.cas"}, options);
  // Until the exec the child is the suite's, holding the suite's end of the FIFO.
  const fs::path process = fs::path("/proc") / std::to_string(report.pid());
  const fs::path program = fs::canonical(QUERNIX_REPORT_BINARY);
  int held_at = -1;
  for (int tries = 0; tries < 1000 && held_at < 0; ++tries) {
    std::error_code error;
    if (fs::read_symlink(process / "exe", error) == program) {
      for (const fs::directory_entry& entry : fs::directory_iterator(process / "fd", error)) {
        if (fs::read_symlink(entry.path(), error) == fifo) {
          held_at = std::stoi(entry.path().filename());
        }
      }
    }
    if (held_at < 0) ::usleep(10'000);
  }
  ::close(writer);
  EXPECT_GT(held_at, 2);
  EXPECT_EQ(report.finish().status, 1);  // gone.cas does not exist
}

}  // namespace
}  // namespace e2e
