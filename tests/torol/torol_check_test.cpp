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
                    "not identified now: not a CAS image: the first byte is not 0x11"},
        RecheckCase{"Empty", "", true, "not identified now: the file is empty"},
        RecheckCase{"Short", cas_image(2, 16, "\x03"), true,
                    "not identified now: cut short: the header declares 272 bytes, the file has "
                    "145"},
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

// Whether a record names the file: the first record of its raw CRC, or any later one, letters
// compared without regard to case; `named` is set before the check ends at the identity.
TEST(Recheck, NamesAnyRecordOfTheRawCrc) {
  testing_support::MemorySystem system;
  system.files["quernixa.txt"] = fixtures::catalogue({{"Egy", "EGY.CAS", "7"},
                                                      {"Jatek", "GAME.CAS", "384"},
                                                      {"Masik", "OTHER.CAS", "384"},
                                                      {"Mas", "EGY.CAS", "8"}});
  struct Case {
    const char* name;
    bool named;
  };
  for (const Case c : {Case{"GAME.CAS", true}, Case{"game.cas", true}, Case{"Other.Cas", true},
                       Case{"EGY.CAS", false}, Case{"NEW.CAS", false}}) {
    SCOPED_TRACE(c.name);
    system.files[c.name] = fixtures::game_image();
    torol::Recheck recheck(system);
    torol::Identified out;
    EXPECT_EQ(recheck.check(c.name, out).reason(), "cannot tell which file was checked");
    EXPECT_EQ(out.file_name, "GAME.CAS");
    EXPECT_EQ(out.named, c.named);
    system.files.erase(c.name);
  }
}

}  // namespace
