// Cases that only the Windows build can show: a command line that arrives as one string,
// attributes set by Windows tools, names that the ANSI code page cannot hold, and what a console
// shows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "e2e/harness.h"
#include "support/fixtures.h"
#include "support/report_texts.h"

namespace e2e {
namespace {

const fixtures::Record kGame{"Game", "GAME.CAS", std::string(fixtures::kGameCrc)};

// The heading is the file's own name, while the record is kGame for both files, since GAME.CAS and
// MY GAME.CAS hold the same image.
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

// The line travels in RunOptions and the argument list stays empty, so the splitting is the
// program's own. Both images are present in every case, so a word cut in the wrong place can show
// as a missing or an extra report.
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

// With no input the query is empty and is answered as not found, and the wait for ENTER does not
// hold up the run.
const std::string kQuery = std::string(fixtures::kPrompt) + fixtures::not_found("", 0) + "ENTER" +
                           std::string(fixtures::kClosing);

// Quotes join, they do not end a word: MY" "GAME.CAS is the one pattern MY GAME.CAS. A bare ""
// still counts as a word, so the run is a scan that finds nothing, not query mode. Reports follow
// the order of the patterns; game.cas matches the GAME.CAS already reported and adds nothing.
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

// An image that cannot be opened does not stop the run: the error follows its name, the closing
// lines still come and the status stays 0.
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

// The batch starts with a line in it, so emptying it before the refusal would show. Standard
// output lacks even the closing lines, because the run stops with 5.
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
                           // Test names cannot hold a plus sign. Whatever is neither +r nor +h
                           // becomes System, so a further value needs its own branch to keep the
                           // names unique.
                           return p.param == "+r"   ? "ReadOnly"
                                  : p.param == "+h" ? "Hidden"
                                                    : "System";
                         });

// A name that the ANSI code page cannot hold is listed with `?` for each character it lacks and
// never opened: FindFirstFileA would give a near name, here the name of the file beside it, which
// would then be checked twice and get two DEL lines.
struct LookalikeCase {
  std::string name;
  bool hungarian;         // in the Hungarian locale (ANSI 1250), else Wine's default (1252)
  std::string own_name;   // on disk, UTF-8
  std::string near_name;  // what best fit makes of it, a file beside it
  std::string listed;     // how the scan lists the first, in the ANSI code page
};

void PrintTo(const LookalikeCase& c, std::ostream* os) { *os << c.name; }

class Lookalike : public testing::TestWithParam<LookalikeCase> {};

TEST_P(Lookalike, IsNotOpenedInPlaceOfTheFileBesideIt) {
  if (!windows_program()) GTEST_SKIP() << "Linux names are bytes, with no code page to fit";
  const LookalikeCase& c = GetParam();
  Sandbox box;
  std::optional<HungarianLocale> hungarian;
  if (c.hungarian) {
    hungarian.emplace(box);
    if (hungarian->empty()) GTEST_SKIP() << hungarian->why();
  }
  box.write("quernixa.txt", fixtures::catalogue({kGame}));
  box.write(c.own_name, fixtures::game_image());
  box.write(c.near_name, fixtures::game_image());
  const Outcome outcome = run(box, {"*.cas"}, "");
  // Wine lists the near name first: it sorts by the wide names.
  EXPECT_EQ(outcome.out, game_report(c.near_name) + c.listed + "\r\n" +
                             fixtures::open_error(c.listed) + std::string(fixtures::kClosing));
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(box.read("torol.bat"), fixtures::del_line(c.near_name));
  EXPECT_TRUE(box.exists(c.own_name));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Lookalike,
    testing::Values(
        // n-tilde is in 1252 but not in 1250, where best fit makes it n.
        LookalikeCase{"TildeUnder1250", true, "Se\xC3\xB1or.cas", "Senor.cas", "Se?or.cas"},
        // A full-width x is in neither.
        LookalikeCase{"FullWidthUnder1252", false, "\xEF\xBD\x98.cas", "x.cas", "?.cas"},
        LookalikeCase{"FullWidthUnder1250", true, "\xEF\xBD\x98.cas", "x.cas", "?.cas"}),
    [](const auto& p) { return p.param.name; });

// Where the ANSI code page holds the letter, the name is the file's own and is checked.
TEST(Lookalike, ExactNameIsChecked) {
  if (!windows_program()) GTEST_SKIP() << "Linux names are bytes, with no code page to fit";
  Sandbox box;
  box.write("quernixa.txt", fixtures::catalogue({kGame}));
  box.write("Se\xC3\xB1or.cas", fixtures::game_image());
  const Outcome outcome = run(box, {"*.cas"}, "");
  EXPECT_EQ(outcome.out, game_report("Se\xF1or.cas") + std::string(fixtures::kClosing));
  EXPECT_EQ(box.read("torol.bat"), "DEL \"Se\xA4or.cas\"\r\n");  // 1252 F1 is 437 A4
}

// The words of QUERNIX_REPORT_CMD ("wine .../quernix-report.exe"); none when it is not set.
std::vector<std::string> report_command() {
  std::vector<std::string> command;
  const char* report = std::getenv("QUERNIX_REPORT_CMD");
  if (report == nullptr) return command;
  std::string word;
  for (const char c : std::string(report) + " ") {
    if (c != ' ') {
      word += c;
    } else if (!word.empty()) {
      command.push_back(std::exchange(word, {}));
    }
  }
  return command;
}

// The table row of the image, with its full name, in UTF-8.
constexpr std::string_view kBombazoRow =
    "Bomb\xC3\xA1z\xC3\xB3 B\xC3\xA9la.cas  Bomb\xC3\xA1z\xC3\xB3 B\xC3\xA9la";

// What a console shows, read back from its screen: the same characters whatever its code page,
// each text converted from its own (the names from the ANSI code page, the catalogue's lines
// from 1250, the program's texts from 852).
class OnConsole : public testing::TestWithParam<std::string> {};

Outcome run_on_console(const Sandbox& box, const std::string& line, const std::string& page,
                       std::vector<std::string> command = {}) {
  const ScopedEnvironment code_page("QUERNIX_CONSOLE_CP", page);
  RunOptions options;
  options.command_line = line;
  options.on_console = true;
  options.stderr_to = Output::Terminal;  // Wine makes a console only beside a terminal
  options.command = std::move(command);
  return run(box, {}, "", options);
}

TEST_P(OnConsole, QuernixShowsEveryTextAsItIs) {
  if (!have_console_runner()) GTEST_SKIP() << "needs the Windows build and its console runner";
  Sandbox box;
  box.write("quernixa.txt", fixtures::catalogue({{"Bomb\xE1z\xF3 B\xE9la", "BOMB\xC1Z\xD3.CAS",
                                                  std::string(fixtures::kGameCrc)}}));
  box.write("Bomb\xC3\xA1z\xC3\xB3 B\xC3\xA9la.cas", fixtures::game_image());
  box.write("\xC3\xBAj.cas", fixtures::cas_image(2, 16, std::string(128, '\x04')));
  box.write("\xEF\xBD\x98.cas", fixtures::game_image());
  const Outcome outcome = run_on_console(box, "quernix *.cas", GetParam());
  if (outcome.status == 125) GTEST_SKIP() << "Wine gave the runner no console";
  EXPECT_EQ(
      outcome.out,
      "Bomb\xC3\xA1z\xC3\xB3 B\xC3\xA9la.cas\n"
      "2\n"
      "16\n"
      "Bomb\xC3\xA1z\xC3\xB3 B\xC3\xA9la.cas :\n"
      " A keresett program teljes neve: Bomb\xC3\xA1z\xC3\xB3 B\xC3\xA9la\n"
      " A keresett program fileneve   : BOMB\xC3\x81Z\xC3\x93.CAS\n"
      " A keresett program Raw CRC-je : 384\n"
      "\xC3\xBAj.cas\n"
      "2\n"
      "16\n"
      "!!! Ez a program (\xC3\xBAj.cas) (512) m\xC3\xA9g nem szerepel az adatb\xC3\xA1zisban!\n"
      "?.cas\n"
      "quernix: ?.cas: not opened: the name \xEF\xBD\x98.cas has no exact form in the ANSI "
      "code page, and a near one could open another file\n"
      "Input file (?.cas) open error. Skipped...\n"
      "\n"
      "QUERNIX Ready...\n");
  EXPECT_EQ(outcome.status, 0);
  // The batch is for cmd, which reads it in the OEM code page (437 here): a name's bytes.
  EXPECT_EQ(box.read("torol.bat"), "DEL \"Bomb\xA0z\xA2 B\x82la.cas\"\r\n");
}

// The lines for a person on standard error as well: the names in them from the ANSI code page.
TEST_P(OnConsole, QuernixShowsItsErrorLinesAsTheyAre) {
  if (!have_console_runner()) GTEST_SKIP() << "needs the Windows build and its console runner";
  Sandbox box;
  box.write("quernixa.txt", fixtures::catalogue({kGame}));
  box.write("\xC3\xA1!.cas", fixtures::game_image());
  box.write("\xC3\xBAj.cas", fixtures::cas_image(2, 16, std::string(10, '\x03')));
  const Outcome outcome = run_on_console(box, "quernix *.cas", GetParam());
  if (outcome.status == 125) GTEST_SKIP() << "Wine gave the runner no console";
  EXPECT_EQ(outcome.status, 100);
  const std::string found =
      "\xC3\xA1!.cas\n2\n16\n\xC3\xA1!.cas :\n A keresett program teljes neve: Game\n"
      " A keresett program fileneve   : GAME.CAS\n A keresett program Raw CRC-je : 384\n"
      "quernix: \xC3\xA1!.cas: found, but given no DEL line: the name could name another file\n"
      "\xC3\xBAj.cas\n2\n16\nRuntime error 100 at $";
  EXPECT_TRUE(outcome.out.starts_with(found)) << outcome.out;
  EXPECT_TRUE(outcome.out.ends_with("\nquernix: \xC3\xBAj.cas: shorter than its header declares\n"))
      << outcome.out;
  EXPECT_EQ(box.read("torol.bat"), "");
}

TEST_P(OnConsole, QuernixReportShowsItsUtf8AsItIs) {
  if (!have_console_runner()) GTEST_SKIP() << "needs the Windows build and its console runner";
  const std::vector<std::string> command = report_command();
  if (command.empty()) GTEST_SKIP() << "needs quernix-report.exe";
  Sandbox box;
  box.write("quernixa.txt", fixtures::catalogue({{"Bomb\xE1z\xF3 B\xE9la", "BOMB\xC1Z\xD3.CAS",
                                                  std::string(fixtures::kGameCrc)}}));
  box.write("Bomb\xC3\xA1z\xC3\xB3 B\xC3\xA9la.cas", fixtures::game_image());
  const Outcome outcome = run_on_console(box, "quernix-report", GetParam(), command);
  if (outcome.status == 125) GTEST_SKIP() << "Wine gave the runner no console";
  EXPECT_NE(outcome.out.find(kBombazoRow), std::string::npos) << outcome.out;
}

// The system's words come in wide characters: a console shows them as they are, exactly the
// text a file gets in UTF-8 (in the Hungarian locale Wine's words have accented letters).
TEST_P(OnConsole, QuernixReportShowsTheSystemsWordsAsTheyAre) {
  if (!have_console_runner()) GTEST_SKIP() << "needs the Windows build and its console runner";
  const std::vector<std::string> command = report_command();
  if (command.empty()) GTEST_SKIP() << "needs quernix-report.exe";
  Sandbox box;
  const HungarianLocale hungarian(box);
  if (hungarian.empty()) GTEST_SKIP() << hungarian.why();
  box.write("quernixa.txt", fixtures::catalogue({kGame}));
  RunOptions redirected;
  redirected.command = command;
  const Outcome file = run(box, {"nincs:.cas"}, "", redirected);
  const std::size_t end = file.err.find("\r\n");
  ASSERT_NE(end, std::string::npos) << file.err;
  const std::string line = file.err.substr(0, end);
  EXPECT_TRUE(line.starts_with("quernix-report: nincs:.cas: does not exist (")) << line;
  const Outcome outcome = run_on_console(box, "quernix-report nincs:.cas", GetParam(), command);
  if (outcome.status == 125) GTEST_SKIP() << "Wine gave the runner no console";
  // After the table's head line, which goes to the same console.
  EXPECT_NE(outcome.out.find("\n" + line + "\n"), std::string::npos) << outcome.out;
  EXPECT_EQ(outcome.status, file.status);
}

// 852 is the Hungarian console's, 437 Wine's default one's, 65001 UTF-8 (chcp 65001).
INSTANTIATE_TEST_SUITE_P(CodePages, OnConsole, testing::Values("852", "437", "65001"),
                         [](const auto& p) { return "Cp" + p.param; });

// Redirected, the companions write UTF-8 on Windows too.
TEST(Redirected, QuernixReportWritesUtf8) {
  if (!windows_program()) GTEST_SKIP() << "needs the Windows build";
  const std::vector<std::string> command = report_command();
  if (command.empty()) GTEST_SKIP() << "needs quernix-report.exe";
  Sandbox box;
  box.write("quernixa.txt", fixtures::catalogue({{"Bomb\xE1z\xF3 B\xE9la", "BOMB\xC1Z\xD3.CAS",
                                                  std::string(fixtures::kGameCrc)}}));
  box.write("Bomb\xC3\xA1z\xC3\xB3 B\xC3\xA9la.cas", fixtures::game_image());
  RunOptions options;
  options.command = command;
  const Outcome outcome = run(box, {}, "", options);
  EXPECT_NE(outcome.out.find(kBombazoRow), std::string::npos) << outcome.out;
  EXPECT_EQ(outcome.status, 0);
}

}  // namespace
}  // namespace e2e
