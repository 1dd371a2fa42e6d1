// quernix-torol: a raw CRC is a byte sum that other images share, so a file is acted on only
// where a record with its raw CRC also names it, unless --by-crc says the sum is enough.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/harness.h"
#include "e2e/torol_cases.h"
#include "support/fixtures.h"
#include "support/report_texts.h"

namespace e2e {
namespace {
namespace fs = std::filesystem;

struct IdentityCase {
  std::string label;
  std::vector<std::string> args;
  std::string out;
  // 1 when a line is left alone, 0 when all three files are acted on or, in a dry run, would be.
  int status;
  // Listed in the order the test looks for them, since the two vectors are compared element by
  // element.
  std::vector<std::string> kept;  // the files still in the folder afterwards
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// IdentityCase; a failure then shows the label instead of the raw bytes of the struct.
void PrintTo(const IdentityCase& c, std::ostream* os) { *os << c.label; }

class TorolIdentity : public testing::TestWithParam<IdentityCase> {};

// game.cas agrees with GAME.CAS but for case, BOMB.CAS holds the same bytes under a name no
// record gives, THIRD.CAS is named by the second of the two records of its raw CRC.
TEST_P(TorolIdentity, TheNameIsWeighedWithTheRawCrc) {
  if (mixed_run()) GTEST_SKIP() << kMixed;
  const IdentityCase& c = GetParam();
  Sandbox box;
  box.make_directory("kept");
  // kOther comes before the THIRD.CAS record of the same raw CRC, so a lookup that stopped at the
  // first match would see OTHER.CAS and leave THIRD.CAS alone.
  box.write("quernixa.txt", fixtures::catalogue({kGame, kOther, {"Harmadik", "THIRD.CAS", "7"}}));
  box.write("game.cas", fixtures::game_image());
  box.write("BOMB.CAS", fixtures::game_image());
  box.write("THIRD.CAS", other_image());
  box.write("torol.bat", "DEL \"game.cas\"\r\nDEL \"BOMB.CAS\"\r\nDEL \"THIRD.CAS\"\r\n");
  const Outcome outcome = torol(box, c.args);
  EXPECT_EQ(outcome.out, system_paths(c.out));
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, c.status);
  std::vector<std::string> kept;
  for (const std::string name : {"game.cas", "BOMB.CAS", "THIRD.CAS"}) {
    if (box.exists(name)) kept.push_back(name);
  }
  EXPECT_EQ(kept, c.kept);
}

const std::string kAgrees = "line 1: game.cas: ";
const std::string kThird = "line 3: THIRD.CAS: ";
const std::string kNamed = ", named so in the catalogue\n";
// Carries no newline, unlike kNamed, because the hint about --by-crc may follow it.
const std::string kNamesIt = "the catalogue names it GAME.CAS";

// The totals show what --by-crc adds: 272 + 145 = 417 bytes for the two files a record names, 417
// + 272 = 689 once BOMB.CAS goes too. GoogleTest builds test names from the labels, so they must
// be unique and hold just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, TorolIdentity,
    testing::Values(
        IdentityCase{"dry_run",
                     {},
                     kAgrees + "would delete (272 bytes)" + kNamed +
                         "line 2: BOMB.CAS: left alone: raw CRC found, but " + kNamesIt +
                         "; --by-crc would delete it\n" + kThird + "would delete (145 bytes)" +
                         kNamed + "3 lines: 2 would be deleted (417 bytes), 1 left alone\n",
                     1,
                     {"game.cas", "BOMB.CAS", "THIRD.CAS"}},
        IdentityCase{"apply",
                     {"--apply"},
                     kAgrees + "deleted (272 bytes)" + kNamed +
                         "line 2: BOMB.CAS: left alone: raw CRC found, but " + kNamesIt + "\n" +
                         kThird + "deleted (145 bytes)" + kNamed +
                         "3 lines: 2 deleted (417 bytes), 1 left alone\n",
                     1,
                     {"BOMB.CAS"}},
        IdentityCase{"by_crc_alone_is_a_dry_run",
                     {"--by-crc"},
                     kAgrees + "would delete (272 bytes)" + kNamed +
                         "line 2: BOMB.CAS: would delete (272 bytes), by raw CRC alone: " +
                         kNamesIt + "\n" + kThird + "would delete (145 bytes)" + kNamed +
                         "3 lines: 3 would be deleted (689 bytes), 0 left alone\n",
                     0,
                     {"game.cas", "BOMB.CAS", "THIRD.CAS"}},
        IdentityCase{"apply_by_crc",
                     {"--apply", "--by-crc"},
                     kAgrees + "deleted (272 bytes)" + kNamed +
                         "line 2: BOMB.CAS: deleted (272 bytes), by raw CRC alone: " + kNamesIt +
                         "\n" + kThird + "deleted (145 bytes)" + kNamed +
                         "3 lines: 3 deleted (689 bytes), 0 left alone\n",
                     0,
                     {}},
        IdentityCase{
            "move_by_crc",
            {"--by-crc", "--move-to", "kept"},
            kAgrees + "moved to kept/game.cas (272 bytes)" + kNamed +
                "line 2: BOMB.CAS: moved to kept/BOMB.CAS (272 bytes), by raw CRC alone: " +
                kNamesIt + "\n" + kThird + "moved to kept/THIRD.CAS (145 bytes)" + kNamed +
                "3 lines: 3 moved (689 bytes), 0 left alone\n",
            0,
            {}}),
    [](const auto& p) { return p.param.label; });

}  // namespace
}  // namespace e2e
