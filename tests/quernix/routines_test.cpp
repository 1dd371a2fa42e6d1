// The routines driven through an in-memory system: what the end-to-end suite cannot see, such
// as how the output is cut into write statements.
#include <gtest/gtest.h>

#include "quernix/quernix.h"
#include "support/fixtures.h"
#include "support/memory_system.h"
#include "support/report_texts.h"

namespace {

using fixtures::cas_image;
using fixtures::catalogue;
using fixtures::closing_statements;
using fixtures::del_line;
using fixtures::found_statements;
using fixtures::kEnter;
using fixtures::kPrompt;
using testing_support::MemorySystem;

// Write statements, part after part.
std::vector<std::string> statements(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const std::vector<std::string>& part : parts) {
    all.insert(all.end(), part.begin(), part.end());
  }
  return all;
}

// Each write statement is one write, also on a UTF-8 terminal, where only the program's own
// texts and the catalogue's names change, and the typed text and the raw-CRC line do not.
struct StatementsCase {
  std::string name;
  platform::Shows shows;
  std::string catalogue;
  std::string typed;
  std::vector<std::string> writes;
  std::string batch;
};

void PrintTo(const StatementsCase& c, std::ostream* os) { *os << c.name; }

class Statements : public testing::TestWithParam<StatementsCase> {};

TEST_P(Statements, EveryWriteStatementIsOneWrite) {
  const StatementsCase& c = GetParam();
  MemorySystem system;
  system.output_shows_as = c.shows;
  system.files["quernixa.txt"] = c.catalogue;
  system.input = c.typed + "\r\n\r\n";
  quernix::Quernix program(system);
  ASSERT_EQ(program.RUN(), 0);
  EXPECT_EQ(system.output_writes(), c.writes);
  EXPECT_EQ(system.created("torol.bat"), c.batch);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Statements,
    testing::Values(
        StatementsCase{"Plain", platform::Shows::Bytes, catalogue({{"Alfa", "ALFA.CAS", "7"}}), "7",
                       statements({{std::string(kPrompt)},
                                   found_statements("7", "Alfa", "ALFA.CAS", "7"),
                                   {std::string(kEnter)},
                                   closing_statements()}),
                       del_line("7")},
        StatementsCase{
            "Utf8Terminal", platform::Shows::Utf8, "\xC1lom\r\n\xC1LOM.CAS\r\n\xE9\r\n", "\xE9",
            statements({{std::string(kPrompt)},
                        found_statements("\xE9", "\xC3\x81lom", "\xC3\x81LOM.CAS", "\xE9"),
                        {std::string(kEnter)},
                        closing_statements()}),
            del_line("\xE9")},
        // A console of characters is handed every value in UTF-8, each from its own code page:
        // the typed text and the raw-CRC line from the ANSI one (1250 here), the catalogue's
        // lines from 1250, the program's texts from 852; the batch keeps the bytes.
        StatementsCase{"Console", platform::Shows::Characters,
                       "\xC1lom\r\n\xC1LOM\x8A.CAS\r\n\xE9\r\n", "\xE9",
                       statements({{std::string(kPrompt)},
                                   found_statements("\xC3\xA9", "\xC3\x81lom",
                                                    "\xC3\x81LOM\xC5\xA0.CAS", "\xC3\xA9"),
                                   {std::string(kEnter)},
                                   closing_statements()}),
                       del_line("\xE9")},
        StatementsCase{"ConsoleNotFound", platform::Shows::Characters,
                       catalogue({{"Alfa", "ALFA.CAS", "7"}}), "\x8A",
                       statements({{std::string(kPrompt)},
                                   {"!!! Ez a program (\xC5\xA0) (0) m\xC3\xA9g nem "
                                    "szerepel az adatb\xC3\xA1zisban!\r\n"},
                                   {std::string(kEnter)},
                                   closing_statements()}),
                       ""}),
    [](const auto& p) { return p.param.name; });

// Names that the system's ANSI code page holds only as look-alikes are listed, and never opened
// by that name: the open-error line, and on a terminal a line that names the file itself.
TEST(Lookalike, IsReportedAsNotOpenedAndNeverOpened) {
  for (const bool terminal : {false, true}) {
    MemorySystem system;
    system.args = {"*.cas"};
    system.error_terminal = terminal;
    system.error_shows_as = terminal ? platform::Shows::Characters : platform::Shows::Bytes;
    system.files["Se?or.cas"] = cas_image(1, 17, "\x07");
    system.files["Senor.cas"] = cas_image(1, 17, "\x07");
    system.files["quernixa.txt"] = catalogue({{"Alfa", "SENOR.CAS", "7"}});
    system.lookalikes["Se?or.cas"] = "Se\xC3\xB1or.cas";
    quernix::Quernix program(system);
    ASSERT_EQ(program.RUN(), 0);
    EXPECT_EQ(system.output(), "Se?or.cas\r\n" + fixtures::open_error("Se?or.cas") +
                                   "Senor.cas\r\n1\r\n17\r\n" +
                                   fixtures::found("Senor.cas", "Alfa", "SENOR.CAS", "7") +
                                   std::string(fixtures::kClosing));
    EXPECT_EQ(system.created("torol.bat"), del_line("Senor.cas"));
    EXPECT_EQ(system.error, terminal ? "quernix: Se?or.cas: not opened: the name Se\xC3\xB1or.cas "
                                       "has no exact form in the ANSI code page, and a near one "
                                       "could open another file\r\n"
                                     : "");
  }
}

// Lines on standard error for a person come in UTF-8 on a console of characters: an argument
// or a name from the ANSI code page (1250 here).
TEST(ErrorLines, ReachAConsoleInUtf8) {
  MemorySystem system;
  system.error_terminal = true;
  system.error_shows_as = platform::Shows::Characters;
  system.args = {"\x8A" + std::string(254, 'x')};  // as the system cut it
  system.cut = {0};
  quernix::Quernix program(system);
  ASSERT_EQ(program.RUN(), 0);
  EXPECT_EQ(system.error, "quernix: \xC5\xA0" + std::string(254, 'x') +
                              ": cut to its first 255 bytes: an argument is at most 255 bytes\r\n");
}

class ReadSize : public testing::TestWithParam<std::size_t> {};

TEST_P(ReadSize, ScanFindsTheSame) {
  MemorySystem system;
  system.chunk = GetParam();
  system.args = {"*.CAS"};
  system.files["A.CAS"] = cas_image(1, 17, "\x07");
  system.files["B.CAS"] = cas_image(2, 16, std::string(128, '\x02'));
  system.files["quernixa.txt"] = "Egy\rEGY.CAS\r7\rKetto\nKETTO.CAS\n256";
  quernix::Quernix program(system);
  ASSERT_EQ(program.RUN(), 0);
  EXPECT_EQ(system.created("torol.bat"), del_line("A.CAS") + del_line("B.CAS"));
}

INSTANTIATE_TEST_SUITE_P(EveryReadSize, ReadSize,
                         testing::Values(1u, 2u, 3u, 143u, 144u, 145u, 1u << 20));

TEST(Routines, TheBatchLineNamesThePlatformsFormOfTheName) {
  MemorySystem system;
  system.files["quernixa.txt"] = "Alfa\r\nALFA.CAS\r\n7\r\n";
  for (const std::string name : {"A.CAS", "B.CAS", "C.CAS", "D.CAS"}) {
    system.files[name] = cas_image(0, 145, "\x07");
  }
  system.batch_forms["B.CAS"] = "b.cas";
  system.batch_forms["C.CAS"] = std::nullopt;  // the batch's reader cannot be given this name
  system.batch_forms["D.CAS"] = "D?CAS";       // a form that is no longer safe
  system.args = {"*.CAS"};
  quernix::Quernix program(system);
  ASSERT_EQ(program.RUN(), 0);
  EXPECT_EQ(system.created("torol.bat"), del_line("A.CAS") + del_line("b.cas"));
  EXPECT_NE(system.output().find("C.CAS :\r\n"), std::string::npos);  // still reported
  EXPECT_NE(system.output().find("D.CAS :\r\n"), std::string::npos);
}

}  // namespace
