// One table of broken images through all four programs: quernix shows its own lines and stops,
// the companions the one verdict, each image's status and the same reason words.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "e2e/companions.h"
#include "e2e/harness.h"
#include "e2e/torol_cases.h"
#include "support/broken_images.h"
#include "support/fixtures.h"
#include "support/report_texts.h"

namespace e2e {
namespace {

// Runs each broken image through four parameterised tests, which share the image table and a
// fixture holding a sandbox. Each test writes the catalogue and the image afresh, runs one
// program, then compares its output, error text and exit status with values built from that
// image's record. Files that a program could have changed are read back afterwards. The expected
// reason comes from one field of the record, so the three companions cannot drift apart in
// wording.
constexpr std::string_view kName = "X.CAS";
const fixtures::Record kGame{"J\xE1t\xE9k", "GAME.CAS", "384"};

// A folder with the catalogue and the one image.
void make_folder(const Sandbox& box, const fixtures::BrokenImage& image) {
  box.write("quernixa.txt", fixtures::catalogue({kGame}));
  box.write(std::string(kName), image.bytes);
}

// quernix-report's summary of one broken image: its status counted among the broken.
std::string report_summary(std::string_view status) {
  std::string broken;
  // The order is that of the summary line, and the matching kind alone gets the 1: "short" gives
  // "0 not-cas, 0 bad-header, 1 short, 0 no-raw-crc".
  for (const std::string_view kind : {"not-cas", "bad-header", "short", "no-raw-crc"}) {
    if (!broken.empty()) broken += ", ";
    broken += (kind == status ? "1 " : "0 ") + std::string(kind);
  }
  const std::string end = windows_program() ? "\r\n" : "\n";
  return "Checked 1 image: 0 identified (0 of them with a name that differs), 0 unknown, 1 broken "
         "(" +
         broken + "), 0 unreadable." + end;
}

class Verdict : public testing::TestWithParam<fixtures::BrokenImage> {
 protected:
  // GoogleTest builds a new fixture for each test and image, so no batch or catalogue carries over
  // from one run to the next.
  Sandbox box;
};

TEST_P(Verdict, QuernixShowsItsLinesOrStops) {
  const fixtures::BrokenImage& image = GetParam();
  make_folder(box, image);
  const Outcome outcome = run(box, {std::string(kName)}, "");
  const std::string shown = std::string(kName) + "\r\n" + image.check_body;
  // A stop of 0 means the run still reaches its closing text; otherwise the output ends after the
  // image's own lines and the number goes to standard error and the exit status.
  if (image.stop == 0) {
    EXPECT_EQ(outcome.out, shown + std::string(fixtures::kClosing));
    EXPECT_EQ(outcome.err, "");
  } else {
    EXPECT_EQ(outcome.out, shown);
    EXPECT_EQ(fixtures::report_number(outcome.err), image.stop) << outcome.err;
  }
  EXPECT_EQ(outcome.status, image.stop);
  EXPECT_EQ(box.read("torol.bat"), "");
}

TEST_P(Verdict, ReportGivesTheStatusAndTheReason) {
  const fixtures::BrokenImage& image = GetParam();
  make_folder(box, image);
  RunOptions options;
  options.command = report_command();
  options.capture = "report";
  const Outcome outcome = run(box, {"--tsv", std::string(kName)}, "", options);
  // raw_crc stays empty, and the six tabs after the path leave full_name to duplicate_of empty
  // before the reason.
  EXPECT_EQ(outcome.out,
            "status\traw_crc\tsize\tpath\tfull_name\tfile_name\tline\tname_agrees\tduplicate_of\t"
            "reason\n" +
                image.status + "\t\t" + std::to_string(image.bytes.size()) + "\t" +
                std::string(kName) + "\t\t\t\t\t\t" + image.reason + "\n");
  EXPECT_EQ(outcome.err, report_summary(image.status));
  EXPECT_EQ(outcome.status, 1);
}

TEST_P(Verdict, TorolLeavesTheFileAloneWithTheReason) {
  if (mixed_run()) GTEST_SKIP() << kMixed;
  const fixtures::BrokenImage& image = GetParam();
  make_folder(box, image);
  // The batch names the broken image for deletion, so even with --apply the file must survive on
  // the strength of its contents.
  const std::string batch = fixtures::del_line(kName);
  box.write("torol.bat", batch);
  const Outcome outcome = torol(box, {"--apply"});
  EXPECT_EQ(outcome.out, "line 1: " + std::string(kName) + ": left alone: not identified now: " +
                             image.reason + "\n1 line: 0 deleted (0 bytes), 1 left alone\n");
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(box.read(std::string(kName)), image.bytes);
  EXPECT_EQ(box.read("torol.bat"), batch);
}

TEST_P(Verdict, AddLeavesTheImageOutWithTheReason) {
  const fixtures::BrokenImage& image = GetParam();
  make_folder(box, image);
  const Outcome outcome = run_add(box, {"--apply", std::string(kName)});
  EXPECT_EQ(outcome.out, add_lines(std::string(kName) + ": left out: " + image.reason +
                                   "\n1 image: 0 added, 0 already in the catalogue, 0 "
                                   "duplicates, 1 left out\n"));
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(box.read("quernixa.txt"), fixtures::catalogue({kGame}));
}

// The labels become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(BrokenImages, Verdict, testing::ValuesIn(fixtures::broken_images(kName)),
                         [](const auto& p) { return p.param.label; });

}  // namespace
}  // namespace e2e
