// quernix-torol's re-check over an in-memory system: the reason for each file it does not
// identify, and what it gives of one it does.
#include "torol/torol_check.h"

#include <gtest/gtest.h>

#include <string>

#include "support/fixtures.h"
#include "support/memory_system.h"

namespace {

using fixtures::cas_image;

const std::string kCatalogue = fixtures::catalogue(
    {{"Jatek", "GAME.CAS", std::string(fixtures::kGameCrc)}, {"Egy", "EGY.CAS", "7"}});

struct RecheckCase {
  std::string name;
  std::string image;
  bool with_catalogue;
  std::string reason;
};

void PrintTo(const RecheckCase& c, std::ostream* os) { *os << c.name; }

class Rechecks : public testing::TestWithParam<RecheckCase> {};

TEST_P(Rechecks, GiveTheirReason) {
  const RecheckCase& c = GetParam();
  testing_support::MemorySystem system;
  system.files["X.CAS"] = c.image;
  if (c.with_catalogue) system.files["quernixa.txt"] = kCatalogue;
  torol::Recheck recheck(system);
  torol::Identified out;
  const torol::Outcome checked = recheck.check("X.CAS", out);
  ASSERT_FALSE(checked.done());
  EXPECT_EQ(checked.reason(), c.reason);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Rechecks,
    testing::Values(
        RecheckCase{"NotCas", "\x12", true,
                    "not identified now: no raw CRC (not a CAS image, an empty header or no data)"},
        RecheckCase{"Short", cas_image(2, 16, "\x03"), true,
                    "not identified now: shorter than its header declares"},
        RecheckCase{"NotInTheCatalogue", cas_image(1, 17, "\x08"), true,
                    "not identified now: raw CRC 8 is not in quernixa.txt"},
        RecheckCase{"NoCatalogue", fixtures::game_image(), false,
                    "not identified now: quernixa.txt cannot be read (stop 2)"}),
    [](const auto& p) { return p.param.name; });

// The in-memory files cannot say which file they are, so the check ends there, after it has
// found the record.
TEST(Recheck, GivesTheRawCrcAndTheRecordsFileName) {
  testing_support::MemorySystem system;
  system.files["X.CAS"] = fixtures::game_image();
  system.files["quernixa.txt"] = kCatalogue;
  torol::Recheck recheck(system);
  torol::Identified out;
  const torol::Outcome checked = recheck.check("X.CAS", out);
  ASSERT_FALSE(checked.done());
  EXPECT_EQ(checked.reason(), "cannot tell which file was checked");
  EXPECT_EQ(out.raw_crc, 384);
  EXPECT_EQ(out.file_name, "GAME.CAS");
  EXPECT_NE(out.file, nullptr);  // still open, for the act
}

TEST(Recheck, NamesAnyRecordOfTheRawCrc) {
  testing_support::MemorySystem system;
  system.files["quernixa.txt"] = kCatalogue;
  torol::Recheck recheck(system);
  bool named = false;
  ASSERT_TRUE(recheck.names(384, "game.cas", named).done());
  EXPECT_TRUE(named);
  ASSERT_TRUE(recheck.names(384, "EGY.CAS", named).done());
  EXPECT_FALSE(named);
  system.files.erase("quernixa.txt");
  const torol::Outcome asked = recheck.names(384, "GAME.CAS", named);
  ASSERT_FALSE(asked.done());
  EXPECT_EQ(asked.reason(), "not identified now: quernixa.txt cannot be read (stop 2)");
}

}  // namespace
