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

TEST(Routines, EveryWriteStatementIsOneWrite) {
  MemorySystem system;
  system.files["quernixa.txt"] = catalogue({{"Alfa", "ALFA.CAS", "7"}});
  system.input = "7\r\n\r\n";
  quernix::Quernix program(system);
  ASSERT_EQ(program.RUN(), 0);
  const std::vector<std::string> expected = {
      "Keresett CRC: ",
      "7 :\r\n",
      " A keresett program teljes neve: Alfa\r\n",
      " A keresett program fileneve   : ALFA.CAS\r\n",
      " A keresett program Raw CRC-je : 7\r\n",
      "ENTER",
      "\r\n",
      "QUERNIX Ready...\r\n",
  };
  EXPECT_EQ(system.output_writes(), expected);
  EXPECT_EQ(system.created("torol.bat"), "DEL \"7\"\r\n");
}

// On a UTF-8 terminal each statement is still one write; only the program's own texts and the
// converted full name change, the typed text and the catalogue's other lines do not.
TEST(Routines, EveryWriteStatementIsOneWriteAlsoInUtf8) {
  MemorySystem system;
  system.utf8_output = true;
  system.files["quernixa.txt"] = "\xC1lom\r\n\xC1LOM.CAS\r\n\xE9\r\n";
  system.input = "\xE9\r\n\r\n";
  quernix::Quernix program(system);
  ASSERT_EQ(program.RUN(), 0);
  const std::vector<std::string> expected = {
      "Keresett CRC: ",
      "\xE9 :\r\n",
      " A keresett program teljes neve: \xC3\x81lom\r\n",
      " A keresett program fileneve   : \xC1LOM.CAS\r\n",
      " A keresett program Raw CRC-je : \xE9\r\n",
      "ENTER",
      "\r\n",
      "QUERNIX Ready...\r\n",
  };
  EXPECT_EQ(system.output_writes(), expected);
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

TEST(Routines, FatalStopReportsAndReturnsItsNumber) {
  MemorySystem system;
  system.args = {"*.CAS"};
  system.files["A.CAS"] = cas_image(1, 17, "\x07");
  system.files["B.CAS"] = std::string("\x11\x00\x05", 3);
  system.files["quernixa.txt"] = catalogue({{"Egy", "EGY.CAS", "7"}});
  quernix::Quernix program(system);
  EXPECT_EQ(program.RUN(), 100);
  EXPECT_TRUE(system.error.starts_with("Runtime error 100 at $")) << system.error;
  EXPECT_TRUE(system.error.ends_with("\r\n\r\n"));
  EXPECT_EQ(system.created("torol.bat"), "DEL \"A.CAS\"\r\n");
  EXPECT_TRUE(system.output().ends_with("B.CAS\r\n5\r\n"));
}

// A batch write that fails part-way: the batch keeps the lines of the writes before it, the run
// stops with 101, and nothing more reaches the batch at the stop.
TEST(Routines, AFailedBatchWriteIsCutBackAndStopsTheRun) {
  for (const std::size_t keeps : {0u, 1u, 18u, 19u, 100u}) {
    MemorySystem system;
    system.args = {"*.CAS"};
    std::string first_load;
    for (int i = 10; i < 40; ++i) {
      const std::string name =
          "IMAGE" + std::to_string(i) + ".CAS";  // DEL lines of 19 bytes, 13 a load
      system.files[name] = cas_image(1, 17, "\x07");
      if (i < 23) first_load += "DEL \"" + name + "\"\r\n";
    }
    system.files["quernixa.txt"] = "Egy\r\nEGY.CAS\r\n7\r\n";
    system.created_fail_at = 2;
    system.created_fail_keeps = keeps;
    quernix::Quernix program(system);
    EXPECT_EQ(program.RUN(), 101) << keeps;
    EXPECT_TRUE(system.error.starts_with("Runtime error 101 at $")) << system.error;
    EXPECT_EQ(system.created("torol.bat"), first_load) << keeps;
    EXPECT_FALSE(system.output().ends_with("QUERNIX Ready...\r\n"));
  }
}

}  // namespace
