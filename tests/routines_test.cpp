// The routines driven through an in-memory system: what the end-to-end suite cannot see, such
// as how the output is cut into write statements.
#include <gtest/gtest.h>

#include "quernix.h"
#include "support/fixtures.h"
#include "support/memory_system.h"

namespace {

using fixtures::cas_image;
using fixtures::catalogue;
using testing_support::MemorySystem;

// Each write statement is one write, also on a UTF-8 terminal, where only the program's own
// texts and the converted full name change, and the typed text and the catalogue's other lines
// do not.
TEST(Routines, EveryWriteStatementIsOneWrite) {
  struct Case {
    bool utf8;
    std::string catalogue;
    std::string typed;
    std::vector<std::string> writes;
    std::string batch;
  };
  const std::vector<Case> cases = {
      {false,
       catalogue({{"Alfa", "ALFA.CAS", "7"}}),
       "7",
       {"Keresett CRC: ", "7 :\r\n", " A keresett program teljes neve: Alfa\r\n",
        " A keresett program fileneve   : ALFA.CAS\r\n", " A keresett program Raw CRC-je : 7\r\n",
        "ENTER", "\r\n", "QUERNIX Ready...\r\n"},
       "DEL \"7\"\r\n"},
      {true,
       "\xC1lom\r\n\xC1LOM.CAS\r\n\xE9\r\n",
       "\xE9",
       {"Keresett CRC: ", "\xE9 :\r\n", " A keresett program teljes neve: \xC3\x81lom\r\n",
        " A keresett program fileneve   : \xC1LOM.CAS\r\n",
        " A keresett program Raw CRC-je : \xE9\r\n", "ENTER", "\r\n", "QUERNIX Ready...\r\n"},
       "DEL \"\xE9\"\r\n"},
  };
  for (const Case& c : cases) {
    MemorySystem system;
    system.utf8_output = c.utf8;
    system.files["quernixa.txt"] = c.catalogue;
    system.input = c.typed + "\r\n\r\n";
    quernix::Quernix program(system);
    ASSERT_EQ(program.RUN(), 0) << c.utf8;
    EXPECT_EQ(system.output_writes(), c.writes) << c.utf8;
    EXPECT_EQ(system.created("torol.bat"), c.batch) << c.utf8;
  }
}

TEST(Routines, ScanFindsTheSameAtEveryReadSize) {
  for (const std::size_t chunk : {1u, 2u, 3u, 143u, 144u, 145u, 1u << 20}) {
    MemorySystem system;
    system.chunk = chunk;
    system.args = {"*.CAS"};
    system.files["A.CAS"] = cas_image(1, 17, "\x07");
    system.files["B.CAS"] = cas_image(2, 16, std::string(128, '\x02'));
    system.files["quernixa.txt"] = "Egy\rEGY.CAS\r7\rKetto\nKETTO.CAS\n256";
    quernix::Quernix program(system);
    ASSERT_EQ(program.RUN(), 0) << chunk;
    EXPECT_EQ(system.created("torol.bat"), "DEL \"A.CAS\"\r\nDEL \"B.CAS\"\r\n") << chunk;
  }
}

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
  EXPECT_EQ(system.created("torol.bat"), "DEL \"A.CAS\"\r\nDEL \"b.cas\"\r\n");
  EXPECT_NE(system.output().find("C.CAS :\r\n"), std::string::npos);  // still reported
  EXPECT_NE(system.output().find("D.CAS :\r\n"), std::string::npos);
}

}  // namespace
