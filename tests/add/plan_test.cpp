// quernix-add's decision for each image, and the bytes it appends.
#include "add/plan.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

add::Plan plan_of(const std::vector<add::CheckedImage>& images) {
  const std::map<std::string, add::KnownRecord, std::less<>> catalogue = {{"7", {"M\xE1sik", 4}}};
  return add::make_plan(images, [&catalogue](std::string_view raw_crc) {
    const auto it = catalogue.find(raw_crc);
    return it == catalogue.end() ? std::nullopt : std::optional<add::KnownRecord>(it->second);
  });
}

TEST(Plan, EachImageInOrder) {
  const add::Plan plan = plan_of({
      {"x/\xC5\xB5.cas", 5, ""},  // a name the code page lacks: a duplicate of the one that has
      {"x/NEW.CAS", 5, ""},
      {"y/NEW.CAS", 5, ""},
      {"KNOWN.CAS", 7, ""},
      {"AGAIN.CAS", 7, ""},
      {"BROKEN.CAS", std::nullopt, "the file is empty"},
  });
  ASSERT_EQ(plan.entries.size(), 6u);
  EXPECT_EQ(plan.entries[0].verdict, add::Verdict::Duplicate);
  EXPECT_EQ(plan.entries[0].first_path, "x/NEW.CAS");
  EXPECT_EQ(plan.entries[1].verdict, add::Verdict::New);
  EXPECT_EQ(plan.entries[1].record.full_name, "NEW");
  EXPECT_EQ(plan.entries[1].record.file_name, "NEW.CAS");
  EXPECT_EQ(plan.entries[1].record.raw_crc, "5");
  EXPECT_EQ(plan.entries[2].verdict, add::Verdict::Duplicate);
  EXPECT_EQ(plan.entries[2].first_path, "x/NEW.CAS");
  EXPECT_EQ(plan.entries[3].verdict, add::Verdict::Known);
  EXPECT_EQ(plan.entries[3].known.line, 4u);
  // Known to the catalogue, not a duplicate of an image.
  EXPECT_EQ(plan.entries[4].verdict, add::Verdict::Known);
  EXPECT_EQ(plan.entries[5].reason, "the file is empty");
  EXPECT_EQ(plan.counts.images, 6u);
  EXPECT_EQ(plan.counts.added, 1u);
  EXPECT_EQ(plan.counts.known, 2u);
  EXPECT_EQ(plan.counts.duplicates, 2u);
  EXPECT_EQ(plan.counts.left_out, 1u);
}

// Among the images of one raw CRC the record takes the shortest bare name, then the first in
// byte order, wherever the images stand in the walk.
TEST(Plan, TheRecordTakesThePlainestName) {
  const add::Plan plan = plan_of({
      {"a/ZZZ - m\xC3\xA1solat.cas", 5, ""},
      {"b/ZZZ.cas", 5, ""},
      {"c/ZZZ.CAS", 5, ""},
      {"d/\xC5\xB5.cas", 6, ""},  // none of raw CRC 6 can be held: each left out
      {"e/\xC5\xB5\xC5\xB5.cas", 6, ""},
  });
  ASSERT_EQ(plan.entries.size(), 5u);
  EXPECT_EQ(plan.entries[2].verdict, add::Verdict::New);
  EXPECT_EQ(plan.entries[2].record.file_name, "ZZZ.CAS");
  for (const std::size_t i : {0u, 1u}) {
    EXPECT_EQ(plan.entries[i].verdict, add::Verdict::Duplicate);
    EXPECT_EQ(plan.entries[i].first_path, "c/ZZZ.CAS");
  }
  for (const std::size_t i : {3u, 4u}) {
    EXPECT_EQ(plan.entries[i].verdict, add::Verdict::LeftOut);
    EXPECT_EQ(plan.entries[i].reason, "the name holds U+0175, which code page 1250 lacks");
  }
  EXPECT_EQ(add::appended_bytes(plan, ""), "ZZZ\r\nZZZ.CAS\r\n5\r\n");
}

TEST(Plan, BareNameIsTheLastPart) {
  EXPECT_EQ(add::bare_name_of("a/b/GAME.CAS"), "GAME.CAS");
  EXPECT_EQ(add::bare_name_of("GAME.CAS"), "GAME.CAS");
}

TEST(AppendedBytes, InTheFirstLineEndAfterAnOpenLastLine) {
  const add::Plan plan = plan_of({{"A.CAS", 1, ""}, {"B.CAS", 2, ""}});
  // An empty catalogue has no line end to follow, so CR LF is used, and no line end goes in front.
  EXPECT_EQ(add::appended_bytes(plan, ""), "A\r\nA.CAS\r\n1\r\nB\r\nB.CAS\r\n2\r\n");
  // The "3" has no line end, so one LF comes first; without it "A" would join the "3" line.
  EXPECT_EQ(add::appended_bytes(plan, "x\ny\n3"), "\nA\nA.CAS\n1\nB\nB.CAS\n2\n");
  EXPECT_EQ(add::appended_bytes(plan, "x\ry\r3\r"), "A\rA.CAS\r1\rB\rB.CAS\r2\r");
  // With no new record nothing is appended, not even the line end that the open last line lacks.
  EXPECT_EQ(add::appended_bytes(plan_of({{"KNOWN.CAS", 7, ""}}), "x\ny\n7"), "");
}

}  // namespace
