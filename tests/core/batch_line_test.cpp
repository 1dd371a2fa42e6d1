#include "core/batch_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// What a DEL line reads back as is the name it was written for.
TEST(BatchLine, ReadsBackTheNameItWasWrittenFor) {
  for (const std::string name :
       {"GAME.CAS", "100%.CAS", "%%", "%", "J\xE1t\xE9k .cas", "", "a b"}) {
    EXPECT_EQ(core::batch_line_name(core::batch_line(name)), name) << name;
  }
}

struct ReadCase {
  std::string_view line;
  std::optional<std::string> name;
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << testing::PrintToString(c.line); }

class BatchLineRead : public testing::TestWithParam<ReadCase> {};

TEST_P(BatchLineRead, TakesOnlyTheFormItWrites) {
  EXPECT_EQ(core::batch_line_name(GetParam().line), GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BatchLineRead,
    testing::Values(ReadCase{"DEL \"100%%.CAS\"", "100%.CAS"}, ReadCase{"DEL \"\"", ""},
                    ReadCase{"DEL \"a%b\"", std::nullopt}, ReadCase{"DEL \"a%\"", std::nullopt},
                    ReadCase{"DEL \"%%%\"", std::nullopt}, ReadCase{"del \"a\"", std::nullopt},
                    ReadCase{"DEL  \"a\"", std::nullopt}, ReadCase{"DEL \"a\" ", std::nullopt},
                    ReadCase{" DEL \"a\"", std::nullopt}, ReadCase{"DEL \"a", std::nullopt},
                    ReadCase{"DEL \"", std::nullopt}, ReadCase{"DEL a", std::nullopt},
                    ReadCase{"", std::nullopt}));

}  // namespace
