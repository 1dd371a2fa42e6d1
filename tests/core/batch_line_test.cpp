/*
 * Pins down the text of a `DEL "name"` batch line from both sides. One test writes a name and
 * reads it back, a table feeds handmade lines to the reader alone, and a second table asks which
 * names may stand in such a line. The cases share no state, so their order does not matter.
 */
#include "core/batch_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// What a DEL line reads back as is the name it was written for.
TEST(BatchLine, ReadsBackTheNameItWasWrittenFor) {
  // A percent sign has to survive the trip: `100%.CAS` stands in the line as `100%%.CAS` and must
  // come back single.
  for (const std::string name :
       {"GAME.CAS", "100%.CAS", "%%", "%", "J\xE1t\xE9k .cas", "", "a b"}) {
    EXPECT_EQ(core::batch_line_name(core::batch_line(name)), name) << name;
  }
}

struct ReadCase {
  std::string_view line;
  std::optional<std::string> name;
};

// Prints the line quoted and escaped, so a stray blank at either end shows in a failure.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << testing::PrintToString(c.line); }

class BatchLineRead : public testing::TestWithParam<ReadCase> {};

TEST_P(BatchLineRead, TakesOnlyTheFormItWrites) {
  EXPECT_EQ(core::batch_line_name(GetParam().line), GetParam().name);
}

// Percent signs count in pairs: `%%` reads as one, while `%%%` leaves one over and refuses the
// whole line. An empty name in quotes is still a name, not a refusal.
INSTANTIATE_TEST_SUITE_P(
    Cases, BatchLineRead,
    testing::Values(ReadCase{"DEL \"100%%.CAS\"", "100%.CAS"}, ReadCase{"DEL \"\"", ""},
                    ReadCase{"DEL \"a%b\"", std::nullopt}, ReadCase{"DEL \"a%\"", std::nullopt},
                    ReadCase{"DEL \"%%%\"", std::nullopt}, ReadCase{"del \"a\"", std::nullopt},
                    ReadCase{"DEL  \"a\"", std::nullopt}, ReadCase{"DEL \"a\" ", std::nullopt},
                    ReadCase{" DEL \"a\"", std::nullopt}, ReadCase{"DEL \"a", std::nullopt},
                    ReadCase{"DEL \"", std::nullopt}, ReadCase{"DEL a", std::nullopt},
                    ReadCase{"", std::nullopt}));

struct SafeCase {
  std::string_view name;
  bool safe;
};

void PrintTo(const SafeCase& c, std::ostream* os) { *os << testing::PrintToString(c.name); }

class BatchSafe : public testing::TestWithParam<SafeCase> {};

TEST_P(BatchSafe, RefusesWhatCmdWouldReadAsAnotherFile) {
  EXPECT_EQ(core::batch_safe(GetParam().name), GetParam().safe);
}

// `%` passes because the written line doubles it, and `^`, `&` or brackets because quotes make
// them plain. A dot or blank at the end is refused since Windows drops it: `g.cas.` would reach
// `g.cas`.
INSTANTIATE_TEST_SUITE_P(
    Cases, BatchSafe,
    testing::Values(
        SafeCase{"GAME.CAS", true}, SafeCase{"", true}, SafeCase{"100%.CAS", true},
        SafeCase{"a b.cas", true}, SafeCase{"a^b&c(d)e;f,g=h'i`j~k.cas", true},
        SafeCase{"J\xE1t\xE9k.cas", true}, SafeCase{"g*.cas", false}, SafeCase{"g?.cas", false},
        SafeCase{"g\\.cas", false}, SafeCase{"g/.cas", false}, SafeCase{"g:.cas", false},
        SafeCase{"g<.cas", false}, SafeCase{"g>.cas", false}, SafeCase{"g|.cas", false},
        SafeCase{"g\".cas", false}, SafeCase{"g\t.cas", false}, SafeCase{"g\x01.cas", false},
        // Delayed expansion drops a lone `!` and reads `!x!` as a variable, quoted or not.
        SafeCase{"g!.cas", false}, SafeCase{"!g!.cas", false}, SafeCase{"g^!.cas", false},
        SafeCase{"g.cas.", false}, SafeCase{"g.cas ", false}, SafeCase{"g..", false}));

}  // namespace
