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
      {"x/\xC5\xB5.cas", 5, ""},  // a name the code page lacks: no record, not the first
      {"x/NEW.CAS", 5, ""},
      {"y/NEW.CAS", 5, ""},
      {"KNOWN.CAS", 7, ""},
      {"AGAIN.CAS", 7, ""},
      {"BROKEN.CAS", std::nullopt, "the file is empty"},
  });
  ASSERT_EQ(plan.entries.size(), 6u);
  EXPECT_EQ(plan.entries[0].verdict, add::Verdict::LeftOut);
  EXPECT_EQ(plan.entries[0].reason, "the name holds U+0175, which code page 1250 lacks");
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
  EXPECT_EQ(plan.counts.duplicates, 1u);
  EXPECT_EQ(plan.counts.left_out, 2u);
}

TEST(Plan, BareNameIsTheLastPart) {
  EXPECT_EQ(add::bare_name_of("a/b/GAME.CAS"), "GAME.CAS");
  EXPECT_EQ(add::bare_name_of("GAME.CAS"), "GAME.CAS");
}

TEST(AppendedBytes, InTheFirstLineEndAfterAnOpenLastLine) {
  const add::Plan plan = plan_of({{"A.CAS", 1, ""}, {"B.CAS", 2, ""}});
  EXPECT_EQ(add::appended_bytes(plan, ""), "A\r\nA.CAS\r\n1\r\nB\r\nB.CAS\r\n2\r\n");
  EXPECT_EQ(add::appended_bytes(plan, "x\ny\n3"), "\nA\nA.CAS\n1\nB\nB.CAS\n2\n");
  EXPECT_EQ(add::appended_bytes(plan, "x\ry\r3\r"), "A\rA.CAS\r1\rB\rB.CAS\r2\r");
  EXPECT_EQ(add::appended_bytes(plan_of({{"KNOWN.CAS", 7, ""}}), "x\ny\n7"), "");
}

}  // namespace
