// Cases that only the Windows build can show: a command line that arrives as one string, and
// attributes set by Windows tools.
#include <gtest/gtest.h>

#include "e2e/harness.h"
#include "support/fixtures.h"
#include "support/report_texts.h"

namespace e2e {
namespace {

const fixtures::Record kGame{"Game", "GAME.CAS", std::string(fixtures::kGameCrc)};

std::string game_report(std::string_view name) {
  return std::string(name) + "\r\n" + fixtures::lines({"2", "16"}) + fixtures::found(name, kGame);
}

struct LineCase {
  std::string name;
  std::string line;  // the whole command line, the program's name first
  std::string out;   // standard output with no input
};

void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class CommandLine : public testing::TestWithParam<LineCase> {};

TEST_P(CommandLine, IsSplitAsTheProgramReadsIt) {
  if (!have_launcher()) GTEST_SKIP() << "needs the Windows build and its launcher";
  Sandbox box;
  box.write("quernixa.txt", fixtures::catalogue({kGame}));
  box.write("GAME.CAS", fixtures::game_image());
  box.write("MY GAME.CAS", fixtures::game_image());
  RunOptions options;
  options.command_line = GetParam().line;
  const Outcome outcome = run(box, {}, "", options);
  EXPECT_EQ(outcome.out, GetParam().out);
  EXPECT_EQ(outcome.status, 0);
}

const std::string kQuery = std::string(fixtures::kPrompt) + fixtures::not_found("", 0) + "ENTER" +
                           std::string(fixtures::kClosing);

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLine,
    testing::Values(
        LineCase{"NameOnlyIsQueryMode", "quernix", kQuery},
        LineCase{"SeparatorsOnlyIsQueryMode", "quernix \t  ", kQuery},
        LineCase{"QuotedNameWithBlanks", "\"C:\\Program Files\\Q X\\quernix.exe\" GAME.CAS",
                 game_report("GAME.CAS") + std::string(fixtures::kClosing)},
        LineCase{"EmptyQuotesAreAnEmptyPattern", "quernix \"\"", std::string(fixtures::kClosing)},
        LineCase{"PairOfQuotesAddsNothing", "quernix GA\"\"ME.CAS",
                 game_report("GAME.CAS") + std::string(fixtures::kClosing)},
        LineCase{"QuotedBlankBelongsToTheWord", "quernix MY\" \"GAME.CAS",
                 game_report("MY GAME.CAS") + std::string(fixtures::kClosing)},
        LineCase{
            "QuotedPattern", "quernix \"MY GAME.CAS\" GAME.CAS",
            game_report("MY GAME.CAS") + game_report("GAME.CAS") + std::string(fixtures::kClosing)},
        LineCase{
            "EveryWordIsAPatternEachEntryOnce",
            "quernix GAME.CAS MY\" \"GAME.CAS game.cas \"MY GAME.CAS\"",
            game_report("GAME.CAS") + game_report("MY GAME.CAS") + std::string(fixtures::kClosing)},
        LineCase{"TabSeparates", "quernix\tGAME.CAS\tMY",
                 game_report("GAME.CAS") + std::string(fixtures::kClosing)}),
    [](const auto& p) { return p.param.name; });

TEST(WindowsAttributes, ReadOnlyImageSetWithAttrib) {
  if (!windows_program()) GTEST_SKIP() << "needs the Windows build";
  Sandbox box;
  box.write("GAME.CAS", fixtures::game_image());
  ASSERT_EQ(run_windows_tool(box, {"attrib", "+r", "GAME.CAS"}), 0);
  const Outcome outcome = run(box, {"GAME.CAS"}, "");
  EXPECT_EQ(outcome.out,
            "GAME.CAS\r\n" + fixtures::open_error("GAME.CAS") + std::string(fixtures::kClosing));
  EXPECT_EQ(outcome.status, 0);
}

// A read-only batch is refused; so is, though the batch is emptied in place rather than created
// anew, what creating it anew would refuse: a hidden or a system file.
class BatchAttribute : public testing::TestWithParam<std::string> {};

TEST_P(BatchAttribute, IsRefusedAndKept) {
  if (!windows_program()) GTEST_SKIP() << "needs the Windows build";
  Sandbox box;
  box.write("torol.bat", "DEL \"KEEP.CAS\"\r\n");
  ASSERT_EQ(run_windows_tool(box, {"attrib", GetParam(), "torol.bat"}), 0);
  const Outcome outcome = run(box, {"*"}, "");
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(fixtures::report_number(outcome.err), 5) << outcome.err;
  EXPECT_EQ(outcome.status, 5);
  EXPECT_EQ(box.read("torol.bat"), "DEL \"KEEP.CAS\"\r\n");
}

INSTANTIATE_TEST_SUITE_P(Cases, BatchAttribute, testing::Values("+r", "+h", "+s"),
                         [](const auto& p) {
                           return p.param == "+r"   ? "ReadOnly"
                                  : p.param == "+h" ? "Hidden"
                                                    : "System";
                         });

}  // namespace
}  // namespace e2e
