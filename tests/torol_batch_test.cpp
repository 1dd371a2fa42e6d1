#include "torol_batch.h"

#include <gtest/gtest.h>

namespace torol {
namespace {

// No name means that the line must be refused. A percent sign counts only when doubled: "%%%%"
// gives "%%", while "%%%" leaves one over and is refused.
struct LineCase {
  std::string_view line;
  std::optional<std::string> name;
};

TEST(TorolBatch, ReadsBackOnlyTheLinesTheScanWrites) {
  const LineCase cases[] = {
      {"DEL \"GAME.CAS\"", "GAME.CAS"},
      {"DEL \"100%%.CAS\"", "100%.CAS"},
      {"DEL \"%%%%\"", "%%"},
      {"DEL \"J\xE1t\xE9k .cas\"", "J\xE1t\xE9k .cas"},
      {"DEL \"../x\"", "../x"},  // the runner refuses it with a reason of its own
      {"DEL \"a%b\"", std::nullopt},
      {"DEL \"a%\"", std::nullopt},
      {"DEL \"%%%\"", std::nullopt},
      {"DEL \"\"", std::nullopt},
      {"DEL \"a\"b\"", std::nullopt},
      {"DEL \"a\tb\"", std::nullopt},
      {"DEL \"a\rb\"", std::nullopt},
      {"DEL \"a\"\r", std::nullopt},
      {"del \"a\"", std::nullopt},
      {"DEL  \"a\"", std::nullopt},
      {"DEL \"a\" ", std::nullopt},
      {" DEL \"a\"", std::nullopt},
      {"DEL \"a", std::nullopt},
      {"DEL \"", std::nullopt},
      {"DEL a", std::nullopt},
      {"", std::nullopt},
      {"%", std::nullopt},
  };
  for (const LineCase& c : cases) {
    EXPECT_EQ(parse_del_line(c.line), c.name) << testing::PrintToString(std::string(c.line));
  }
}

TEST(TorolBatch, LinesEndWithLfOrCrLfAndAreNumberedFromOne) {
  const std::vector<BatchLine> lines =
      read_batch("DEL \"A\"\r\nDEL \"B\"\n\nDEL \"C\"\r\r\nDEL \"D\"");
  ASSERT_EQ(lines.size(), 5u);
  // Refused lines are counted too, so a number is the line's place in the text.
  for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].number, i + 1);
  EXPECT_EQ(lines[0].name, "A");
  EXPECT_EQ(lines[1].name, "B");
  EXPECT_EQ(lines[2].name, std::nullopt);  // an empty line
  EXPECT_EQ(lines[3].name, std::nullopt);  // a CR before the CR LF
  EXPECT_EQ(lines[4].name, std::nullopt);  // no line end
  EXPECT_TRUE(read_batch("").empty());
}

}  // namespace
}  // namespace torol
