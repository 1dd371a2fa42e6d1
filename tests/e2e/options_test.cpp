// The command line: an argument that begins with `-` is an option, and the only options are
// `--help` and `--version`, each alone; anything else of that kind is a usage error that
// touches nothing. `--` ends the options.
#include <gtest/gtest.h>

#include "e2e/harness.h"
#include "support/fixtures.h"
#include "support/report_texts.h"

namespace e2e {
namespace {

// Runs the program in a fresh sandbox with chosen arguments and compares its output, its exit
// status and mostly the files it leaves. Refused command lines are tables of MistakeCase rows,
// whose expected messages come from no_such_option and only_alone; accepted ones are OperandsCase
// rows, whose expected report comes from game_lines. kKept is the batch put in place beforehand: a
// run that does its work rewrites torol.bat, so finding these bytes again shows that the program
// stopped before that.
constexpr std::string_view kKept = "DEL \"KEEP.CAS\"\r\n";

// The argument is echoed exactly as given, so the row with a trailing blank expects `quernix:
// --version : no such option`, blank included.
std::string no_such_option(std::string_view argument) {
  return "quernix: " + std::string(argument) + ": no such option (see quernix --help)\r\n";
}
// Names the option that had to stand alone, not what stood beside it: `*.CAS --version` is
// answered about `--version`.
std::string only_alone(std::string_view option) {
  return "quernix: " + std::string(option) +
         ": only alone, without other arguments (see quernix --help)\r\n";
}

struct MistakeCase {
  std::string name;
  std::vector<std::string> args;
  // The whole of standard error, so a second message for a second bad argument would fail the
  // test.
  std::string err;
};

// GoogleTest finds this through the parameter's namespace; without it a failure would print the
// raw bytes of the struct.
void PrintTo(const MistakeCase& c, std::ostream* os) { *os << c.name; }

class Mistake : public testing::TestWithParam<MistakeCase> {};

TEST_P(Mistake, IsAUsageErrorThatTouchesNothing) {
  Sandbox box;
  box.write("torol.bat", kKept);
  // An image that `*.CAS` matches: if patterns were scanned before all arguments had been checked,
  // this file would give a report and a changed batch.
  box.write("GAME.CAS", fixtures::game_image());
  const Outcome outcome = run(box, GetParam().args, "");
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, GetParam().err);
  EXPECT_EQ(outcome.status, 64);
  EXPECT_EQ(box.read("torol.bat"), kKept);
  EXPECT_FALSE(box.exists("quernixa.txt"));
}

// Spelling, letter case and blanks must match exactly, and a mistake counts wherever it stands,
// also after a pattern. With two mistakes the first is the one named: `-a -b` reports `-a`, and
// `--help --version` reports `--help`.
INSTANTIATE_TEST_SUITE_P(
    Cases, Mistake,
    testing::Values(MistakeCase{"ShortH", {"-h"}, no_such_option("-h")},
                    MistakeCase{"ShortX", {"-x"}, no_such_option("-x")},
                    MistakeCase{"ShortV", {"-v"}, no_such_option("-v")},
                    MistakeCase{"Misspelt", {"--hlep"}, no_such_option("--hlep")},
                    MistakeCase{"OtherProgramsOption", {"--apply"}, no_such_option("--apply")},
                    MistakeCase{"OtherCase", {"--HELP"}, no_such_option("--HELP")},
                    MistakeCase{"TrailingBlank", {"--version "}, no_such_option("--version ")},
                    MistakeCase{"Dash", {"-"}, no_such_option("-")},
                    MistakeCase{"HelpWithMore", {"--help", "extra"}, only_alone("--help")},
                    MistakeCase{"HelpAndVersion", {"--help", "--version"}, only_alone("--help")},
                    MistakeCase{
                        "VersionAfterAPattern", {"*.CAS", "--version"}, only_alone("--version")},
                    MistakeCase{"AfterAPattern", {"*.CAS", "-x"}, no_such_option("-x")},
                    MistakeCase{"FirstOfTwo", {"-a", "-b"}, no_such_option("-a")}),
    [](const auto& p) { return p.param.name; });

// On Windows `/?` asks for help as `--help` does: alone the usage text, beside anything else a
// usage error.
TEST(SlashQuestionMark, AloneIsTheHelpText) {
  if (!windows_program()) GTEST_SKIP() << "`/?` is a path outside Windows";
  Sandbox box;
  box.write("torol.bat", kKept);
  // The reference text comes from the program itself, so a change of the usage text needs no
  // change here. The check of the first words below keeps two equally empty outputs from passing.
  const Outcome help = run(box, {"--help"}, "");
  const Outcome outcome = run(box, {"/?"}, "");
  EXPECT_TRUE(outcome.out.starts_with("Usage: quernix PATTERN...")) << outcome.out;
  EXPECT_EQ(outcome.out, help.out);
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(box.read("torol.bat"), kKept);
  EXPECT_FALSE(box.exists("quernixa.txt"));
}

class SlashQuestionMarkMistake : public testing::TestWithParam<MistakeCase> {};

TEST_P(SlashQuestionMarkMistake, IsAUsageErrorThatTouchesNothing) {
  if (!windows_program()) GTEST_SKIP() << "`/?` is a path outside Windows";
  Sandbox box;
  box.write("torol.bat", kKept);
  box.write("GAME.CAS", fixtures::game_image());
  const Outcome outcome = run(box, GetParam().args, "");
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, GetParam().err);
  EXPECT_EQ(outcome.status, 64);
  EXPECT_EQ(box.read("torol.bat"), kKept);
  EXPECT_FALSE(box.exists("quernixa.txt"));
}

// Only `/?` is special: `/h` passes as a pattern, so in the last row the complaint is about `-x`.
INSTANTIATE_TEST_SUITE_P(
    Cases, SlashQuestionMarkMistake,
    testing::Values(MistakeCase{"WithMore", {"/?", "GAME.CAS"}, only_alone("/?")},
                    MistakeCase{"AfterAPattern", {"GAME.CAS", "/?"}, only_alone("/?")},
                    MistakeCase{"WithHelp", {"/?", "--help"}, only_alone("/?")},
                    MistakeCase{"OtherSwitch", {"/h", "-x"}, no_such_option("-x")}),
    [](const auto& p) { return p.param.name; });

// After `--` every argument is a pattern, also `--` and what begins with `-`.
struct OperandsCase {
  std::string name;
  std::vector<std::string> args;
  // The report up to the closing text, which the test adds itself.
  std::string out;
  std::string batch;
};

void PrintTo(const OperandsCase& c, std::ostream* os) { *os << c.name; }

class Operands : public testing::TestWithParam<OperandsCase> {};

TEST_P(Operands, AreScannedAsPatterns) {
  Sandbox box;
  box.write("quernixa.txt",
            fixtures::catalogue({{"J\xE1t\xE9k", "GAME.CAS", std::string(fixtures::kGameCrc)}}));
  // Both files hold the same image, so each is found through the one record by its raw CRC, though
  // that record names only GAME.CAS. The batch line carries the name on disk.
  box.write("-x.cas", fixtures::game_image());
  box.write("GAME.CAS", fixtures::game_image());
  const Outcome outcome = run(box, GetParam().args, "");
  EXPECT_EQ(outcome.out, GetParam().out + std::string(fixtures::kClosing));
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(box.read("torol.bat"), GetParam().batch);
}

// The catalogue holds the full name in code page 1250 and the report shows it in the console's, so
// \xE1 and \xE9 become \xA0 and \x82.
std::string game_lines(std::string_view name) {
  return std::string(name) + "\r\n" + fixtures::lines({"2", "16"}) +
         fixtures::found(name, "J\xA0t\x82k", "GAME.CAS", fixtures::kGameCrc);
}

// `--help` after `--` is a pattern that matches no file and adds nothing. In the last row the
// second `--` is such a pattern too, which leaves only the closing text and an empty batch.
INSTANTIATE_TEST_SUITE_P(
    Cases, Operands,
    testing::Values(OperandsCase{"DashPattern",
                                 {"--", "-x.cas"},
                                 game_lines("-x.cas"),
                                 fixtures::del_line("-x.cas")},
                    OperandsCase{"AfterAPattern",
                                 {"GAME.CAS", "--", "-x.cas", "--help"},
                                 game_lines("GAME.CAS") + game_lines("-x.cas"),
                                 fixtures::del_line("GAME.CAS") + fixtures::del_line("-x.cas")},
                    OperandsCase{"SecondDoubleDashIsAPattern", {"--", "--"}, "", ""}),
    [](const auto& p) { return p.param.name; });

// `--` alone leaves no pattern: query mode.
TEST(OptionsEnd, AloneIsQueryMode) {
  Sandbox box;
  box.write("quernixa.txt",
            fixtures::catalogue({{"J\xE1t\xE9k", "GAME.CAS", std::string(fixtures::kGameCrc)}}));
  // The first line answers the prompt, the empty one the wait for ENTER.
  const Outcome outcome = run(box, {"--"}, "1\r\n\r\n");
  EXPECT_EQ(outcome.out, std::string(fixtures::kPrompt) + fixtures::not_found("1", 0) + "ENTER" +
                             std::string(fixtures::kClosing));
  EXPECT_EQ(outcome.status, 0);
}

}  // namespace
}  // namespace e2e
