/*
 * Checks that DEL lines are read back from a batch strictly, on three levels that build on each
 * other. Single lines go through parse_del_line, which gives the unescaped name or nullopt. Whole
 * texts go through read_batch, which adds line ends and numbers. BatchReader then takes the same
 * text from a descriptor, with read_batch's result as the expected value, so an error in
 * read_batch would also mislead the streaming comparison.
 */
#include "torol/torol_batch.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace torol {
namespace {

// A `name` of nullopt means that the line is refused.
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
      {"DEL \"a!b\"", std::nullopt},  // cmd with delayed expansion would delete "ab"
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

// A refused line keeps its entry and its number, so later numbers still match the text. Only one
// CR goes with the LF: in the fourth line the other stays behind the closing quote.
TEST(TorolBatch, LinesEndWithLfOrCrLfAndAreNumberedFromOne) {
  const std::vector<BatchLine> lines =
      read_batch("DEL \"A\"\r\nDEL \"B\"\n\nDEL \"C\"\r\r\nDEL \"D\"");
  ASSERT_EQ(lines.size(), 5u);
  for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].number, i + 1);
  EXPECT_EQ(lines[0].name, "A");
  EXPECT_EQ(lines[1].name, "B");
  EXPECT_EQ(lines[2].name, std::nullopt);  // an empty line
  EXPECT_EQ(lines[3].name, std::nullopt);  // a CR before the CR LF
  EXPECT_EQ(lines[4].name, std::nullopt);  // no line end
  EXPECT_TRUE(read_batch("").empty());
}

// The batch as a file that the reader takes a block at a time.
std::vector<BatchLine> streamed(std::string_view text, int* error = nullptr) {
  const int fd = ::memfd_create("torol.bat", MFD_CLOEXEC);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  ::lseek(fd, 0, SEEK_SET);
  // The write left the offset at the end, so without the seek back to 0 the reader would find no
  // lines.
  BatchReader reader(fd);
  std::vector<BatchLine> lines;
  BatchLine line;
  while (reader.next(line)) lines.push_back(line);
  if (error != nullptr) *error = reader.error();
  ::close(fd);
  return lines;
}

bool same(const std::vector<BatchLine>& a, const std::vector<BatchLine>& b) {
  // With both ends given, lists of different lengths compare unequal, so a lost or extra last line
  // counts too.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
    return x.number == y.number && x.name == y.name;
  });
}

TEST(TorolBatch, StreamedLinesAreTheLinesOfTheWholeText) {
  // Lines of every length around the reader's block, so that some cross its end.
  std::string text = "DEL \"A\"\r\nDEL \"B\"\n\nDEL \"C\"\r\r\n";
  // 7 and 200 share no factor, so 200 rounds in a row give each name length from 1 to 200: i = 28
  // gives 197, i = 29 gives 4.
  for (std::size_t i = 0; i < 3000; ++i) {
    text += "DEL \"" + std::string(1 + i * 7 % 200, static_cast<char>('a' + i % 26)) + "\"\r\n";
  }
  for (const std::string_view tail : {"", "DEL \"D\"", "\r"}) {
    const std::string whole = text + std::string(tail);
    // Starts at -1, so the 0 expected below must come from the reader.
    int error = -1;
    EXPECT_TRUE(same(streamed(whole, &error), read_batch(whole))) << testing::PrintToString(tail);
    EXPECT_EQ(error, 0);
  }
}

TEST(TorolBatch, ALineLongerThanAnyTheScanWritesIsReadThrough) {
  const std::string name(BatchReader::kLongest, 'n');
  const std::vector<BatchLine> lines = streamed("DEL \"" + name + "\"\nDEL \"E\"\n" + name);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].name, std::nullopt);
  EXPECT_EQ(lines[1].name, "E");
  // Number 2 shows that the overlong line was counted once, not once for each piece read.
  EXPECT_EQ(lines[1].number, 2u);
  EXPECT_EQ(lines[2].name, std::nullopt);
}

}  // namespace
}  // namespace torol
