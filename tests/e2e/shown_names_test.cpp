// Names and catalogue texts in each program's report to a UTF-8 terminal: catalogue lines decoded
// from code page 1250, and nothing that could steer the terminal (control sequences, C1
// controls, line separators, bidirectional controls) let through; the table's columns counted in
// what the terminal shows. The found report of quernix itself: terminal_test.cpp.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/companions.h"
#include "e2e/harness.h"
#include "support/fixtures.h"
#include "support/report_texts.h"

namespace e2e {
namespace {

// U+009B is CSI; U+2028 breaks the line; U+202E turns what follows around. No DEL line the
// scan writes holds a control byte, so quernix-torol's batch gets this one alone.
const std::string kSteering =
    "\xC2\x9B\xE2\x80\xA8\xE2\x80\xAE"
    "x.cas";
const std::string kSteeringShown =
    "\\xc2\\x9b\\xe2\\x80\\xa8\\xe2\\x80\\xae"
    "x.cas";
// ESC[2K ESC[1G wipes the line and starts it afresh.
const std::string kForgedName = "\x1B[2K\x1B[1G" + kSteering;
const std::string kForgedShown = "\\x1b[2K\\x1b[1G" + kSteeringShown;

RunOptions terminal() {
  RunOptions options;
  options.locale = "C.UTF-8";
  options.stdout_to = Output::Terminal;
  return options;
}

class ShownNames : public testing::Test {
 protected:
  void SetUp() override {
    if (windows_program()) GTEST_SKIP() << "the terminal runs are Linux ones";
  }
  Sandbox box;
};

TEST_F(ShownNames, QuernixReportsTable) {
  box.write("quernixa.txt",
            fixtures::catalogue({{"J\xE1t\xE9k\x1B[2K\x1B[1G", "GAME.CAS", "384"},
                                 {"\xC1rv\xEDz", "\xC1RV\xCDZ.CAS", "5"},
                                 {"Nihon", "NIHON.CAS", "8"},
                                 {"Elveszett", "\x1B]0;x\x07LOST\x9B.CAS", "999"}}));
  const std::string arviz = "\xC3\x81RV\xC3\x8DZ.CAS";
  const std::string nihon = "\xE6\x97\xA5\xE6\x9C\xAC.cas";  // two wide characters
  box.write("GAME.CAS", fixtures::game_image());
  box.write(arviz, fixtures::cas_image(1, 17, "\x05"));
  box.write(nihon, fixtures::cas_image(1, 17, "\x08"));
  box.write(kForgedName, fixtures::cas_image(1, 17, "\x07"));
  const Outcome outcome =
      run_report(box, {"--missing", "GAME.CAS", arviz, nihon, kForgedName}, terminal());
  EXPECT_EQ(outcome.out,
            "status         raw CRC  name              full name\n"
            "identified         384  GAME.CAS          J\xC3\xA1t\xC3\xA9k\\x1b[2K\\x1b[1G\n"
            // 9 and 8 columns shown, of 13 and 10 bytes: the full names stand in one column.
            "identified           5  \xC3\x81RV\xC3\x8DZ.CAS         \xC3\x81rv\xC3\xADz\n"
            "identified           8  \xE6\x97\xA5\xE6\x9C\xAC.cas          Nihon\n"
            "unknown              7  " +
                kForgedShown +
                "\n"
                "missing            999  \\x1b]0;x\\x07LOST\xE2\x80\xBA.CAS  Elveszett\n");
  EXPECT_EQ(outcome.status, 1);
}

TEST_F(ShownNames, QuernixTorolsReport) {
  box.write("quernixa.txt",
            fixtures::catalogue({{"Full", "\x1B[2K\x1B[1GT\xDBZOLT\xD3.CAS", "5"}}));
  box.write("GAME.CAS", fixtures::cas_image(1, 17, "\x05"));
  box.write(kSteering, fixtures::cas_image(1, 17, "\x05"));
  box.write("torol.bat", "DEL \"GAME.CAS\"\r\nDEL \"" + kSteering + "\"\r\n");
  const std::string names_it =
      ": left alone: raw CRC found, but the catalogue names it "
      "\\x1b[2K\\x1b[1GT\xC5\xB0ZOLT\xC3\x93.CAS; --by-crc would delete it\n";
  const Outcome outcome = run_torol(box, {}, terminal());
  EXPECT_EQ(outcome.out, "line 1: GAME.CAS" + names_it + "line 2: " + kSteeringShown + names_it +
                             "2 lines: 0 would be deleted (0 bytes), 2 left alone\n");
  EXPECT_EQ(outcome.status, 1);
}

TEST_F(ShownNames, QuernixAddsReport) {
  box.write("quernixa.txt",
            fixtures::catalogue({{"J\xE1t\xE9k\x1B[2K\x1B[1G\x9B", "GAME.CAS", "384"}}));
  const std::string arviz = "\xC3\x81RV\xC3\x8DZ.CAS";
  const std::string control = "\x1B[1A\x1B[2Ky.cas";
  box.write("GAME.CAS", fixtures::game_image());
  box.write(arviz, fixtures::cas_image(1, 17, "\x05"));
  box.write(kSteering, fixtures::cas_image(1, 17, "\x06"));
  box.write(control, fixtures::cas_image(1, 17, "\x07"));
  const Outcome outcome = run_add(box, {"GAME.CAS", arviz, kSteering, control}, terminal());
  EXPECT_EQ(outcome.out,
            "GAME.CAS: left out: already in the catalogue: "
            "J\xC3\xA1t\xC3\xA9k\\x1b[2K\\x1b[1G\xE2\x80\xBA (line 1)\n" +
                arviz +
                ": would be added\n"
                "    \xC3\x81RV\xC3\x8DZ\n"
                "    \xC3\x81RV\xC3\x8DZ.CAS\n"
                "    5\n" +
                kSteeringShown +
                ": left out: the name holds U+009B, which code page 1250 lacks\n"
                "\\x1b[1A\\x1b[2Ky.cas: left out: the name holds the control byte 0x1B\n"
                "4 images: 1 would be added, 1 already in the catalogue, 0 duplicates, 2 left "
                "out\n");
  EXPECT_EQ(outcome.status, 1);
}

}  // namespace
}  // namespace e2e
