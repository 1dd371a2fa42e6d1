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
  bool utf8;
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
  system.utf8_output = c.utf8;
  system.files["quernixa.txt"] = c.catalogue;
  system.input = c.typed + "\r\n\r\n";
  quernix::Quernix program(system);
  ASSERT_EQ(program.RUN(), 0);
  EXPECT_EQ(system.output_writes(), c.writes);
  EXPECT_EQ(system.created("torol.bat"), c.batch);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Statements,
    testing::Values(StatementsCase{"Plain", false, catalogue({{"Alfa", "ALFA.CAS", "7"}}), "7",
                                   statements({{std::string(kPrompt)},
                                               found_statements("7", "Alfa", "ALFA.CAS", "7"),
                                               {std::string(kEnter)},
                                               closing_statements()}),
                                   del_line("7")},
                    StatementsCase{"Utf8Terminal", true, "\xC1lom\r\n\xC1LOM.CAS\r\n\xE9\r\n",
                                   "\xE9",
                                   statements({{std::string(kPrompt)},
                                               found_statements("\xE9", "\xC3\x81lom",
                                                                "\xC3\x81LOM.CAS", "\xE9"),
                                               {std::string(kEnter)},
                                               closing_statements()}),
                                   del_line("\xE9")}),
    [](const auto& p) { return p.param.name; });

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
