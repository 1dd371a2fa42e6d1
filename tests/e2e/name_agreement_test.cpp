// A file's name against a record's file-name line, as quernix-torol and quernix-report weigh
// them: the same text, the name in UTF-8 (or its bytes), the line in code page 1250, letters
// without regard to case.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/companions.h"
#include "e2e/harness.h"
#include "e2e/torol_cases.h"
#include "support/fixtures.h"
#include "support/report_texts.h"

namespace e2e {
namespace {

// An image of raw CRC 5, 145 bytes.
std::string image_of_5() { return fixtures::cas_image(1, 17, "\x05"); }

struct NamePair {
  std::string label;
  std::string file_name;   // on disk
  std::string shown_name;  // as quernix-torol's report shows it
  std::string record;      // the record's file-name line, code page 1250
  std::string record_utf8;
  bool agree;
  bool on_windows = true;  // Wine shows the name as Linux has it
};

void PrintTo(const NamePair& c, std::ostream* os) { *os << c.label; }

class NamePairs : public testing::TestWithParam<NamePair> {
 protected:
  void SetUp() override {
    if (windows_program() && !GetParam().on_windows) {
      GTEST_SKIP() << "a name that is not UTF-8 is a Linux one";
    }
    box.write("quernixa.txt", fixtures::catalogue({{"Full", GetParam().record, "5"}}));
    box.write(GetParam().file_name, image_of_5());
  }
  Sandbox box;
};

TEST_P(NamePairs, QuernixTorolActsOnlyWhereTheyAgree) {
  if (windows_program()) GTEST_SKIP() << "quernix-torol is a Linux program";
  const NamePair& c = GetParam();
  box.write("torol.bat", "DEL \"" + c.file_name + "\"\r\n");
  const Outcome outcome = run_torol(box, {});
  const std::string line = "line 1: " + c.shown_name + ": ";
  EXPECT_EQ(outcome.out, c.agree ? line +
                                       "would delete (145 bytes), named so in the catalogue\n"
                                       "1 line: 1 would be deleted (145 bytes), 0 left alone\n"
                                 : line + "left alone: raw CRC found, but the catalogue names it " +
                                       c.record_utf8 +
                                       "; --by-crc would delete it\n"
                                       "1 line: 0 would be deleted (0 bytes), 1 left alone\n");
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, c.agree ? 0 : 1);
  EXPECT_TRUE(box.exists(c.file_name));
}

TEST_P(NamePairs, QuernixReportSaysWhetherTheyAgree) {
  const NamePair& c = GetParam();
  const Outcome outcome = run_report(box, {"--tsv", c.file_name});
  EXPECT_EQ(outcome.out, std::string(kReportTsvHeader) + "identified\t5\t145\t" + c.shown_name +
                             "\tFull\t" + c.record_utf8 + "\t1\t" + (c.agree ? "true" : "false") +
                             "\t\t\n");
  EXPECT_EQ(outcome.status, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, NamePairs,
    testing::Values(NamePair{"Accents", "\xC3\x81RV\xC3\x8DZ.CAS", "\xC3\x81RV\xC3\x8DZ.CAS",
                             "\xC1RV\xCDZ.CAS", "\xC3\x81RV\xC3\x8DZ.CAS", true},
                    NamePair{"AccentsInOtherCase", "\xC3\xA1rv\xC3\xADz.cas",
                             "\xC3\xA1rv\xC3\xADz.cas", "\xC1RV\xCDZ.CAS",
                             "\xC3\x81RV\xC3\x8DZ.CAS", true},
                    NamePair{"ExtensionCase", "KIS \xC3\x89S NAGY.Cas", "KIS \xC3\x89S NAGY.Cas",
                             "KIS \xC9S NAGY.CAS", "KIS \xC3\x89S NAGY.CAS", true},
                    NamePair{"DoubleAcuteAndCzech", "t\xC5\xB1zolt\xC3\xB3 \xC5\xA1.cas",
                             "t\xC5\xB1zolt\xC3\xB3 \xC5\xA1.cas", "T\xDBZOLT\xD3 \x8A.CAS",
                             "T\xC5\xB0ZOLT\xC3\x93 \xC5\xA0.CAS", true},
                    NamePair{"AccentWithoutCase", "ARVIZ.CAS", "ARVIZ.CAS", "\xC1RV\xCDZ.CAS",
                             "\xC3\x81RV\xC3\x8DZ.CAS", false},
                    NamePair{"AnotherAccent", "\xC3\x84RV\xC3\x8DZ.CAS", "\xC3\x84RV\xC3\x8DZ.CAS",
                             "\xC1RV\xCDZ.CAS", "\xC3\x81RV\xC3\x8DZ.CAS", false},
                    // Not UTF-8: the name stands for its bytes, here those of the record; a machine
                    // format and the report show them written out.
                    NamePair{"NotUtf8", "\xC1RV\xCDZ.CAS", "\\xc1RV\\xcdZ.CAS", "\xC1RV\xCDZ.CAS",
                             "\xC3\x81RV\xC3\x8DZ.CAS", true, false}),
    [](const auto& p) { return p.param.label; });

// A record that quernix-add writes names the image it was made from: the scan finds it, and
// quernix-torol and quernix-report find the name in it.
TEST(NameAgreement, ARecordQuernixAddWroteAgreesWithItsImage) {
  Sandbox box;
  const std::vector<std::string> names = {"\xC3\x81RV\xC3\x8DZ.CAS", "KIS \xC3\x89S NAGY.Cas",
                                          "\xC5\x90rj\xC3\xA1rat \xC5\xBE\xC5\x82.cas"};
  box.write("quernixa.txt", "");
  for (std::size_t k = 0; k < names.size(); ++k) {
    box.write(names[k], fixtures::cas_image(1, 17, std::string(1, static_cast<char>(5 + k))));
  }
  std::vector<std::string> apply = {"--apply"};
  apply.insert(apply.end(), names.begin(), names.end());
  const Outcome added = run_add(box, apply);
  ASSERT_EQ(added.status, 0) << added.out << added.err;
  EXPECT_EQ(box.read("quernixa.txt"),
            "\xC1RV\xCDZ\r\n\xC1RV\xCDZ.CAS\r\n5\r\n"
            "KIS \xC9S NAGY\r\nKIS \xC9S NAGY.Cas\r\n6\r\n"
            "\xD5rj\xE1rat \x9E\xB3\r\n\xD5rj\xE1rat \x9E\xB3.cas\r\n7\r\n");

  std::vector<std::string> tsv = {"--tsv"};
  tsv.insert(tsv.end(), names.begin(), names.end());
  const Outcome reported = run_report(box, tsv);
  EXPECT_EQ(reported.out,
            std::string(kReportTsvHeader) +
                "identified\t5\t145\t\xC3\x81RV\xC3\x8DZ.CAS\t\xC3\x81RV\xC3\x8DZ\t"
                "\xC3\x81RV\xC3\x8DZ.CAS\t1\ttrue\t\t\n"
                "identified\t6\t145\tKIS \xC3\x89S NAGY.Cas\tKIS \xC3\x89S NAGY\t"
                "KIS \xC3\x89S NAGY.Cas\t4\ttrue\t\t\n"
                "identified\t7\t145\t\xC5\x90rj\xC3\xA1rat \xC5\xBE\xC5\x82.cas\t"
                "\xC5\x90rj\xC3\xA1rat \xC5\xBE\xC5\x82\t\xC5\x90rj\xC3\xA1rat \xC5\xBE\xC5\x82.cas"
                "\t7\ttrue\t\t\n");
  EXPECT_EQ(reported.status, 0);

  // The batch holds the scan's bytes: UTF-8 on Linux, the console's code page on Windows (whose
  // Hungarian batch the Windows suite acts on); there the images are given as PATHs.
  const bool by_batch = !torol_on_windows();
  std::string batch;
  for (const std::string& name : names) batch += "DEL \"" + name + "\"\r\n";
  box.write("torol.bat", batch);
  const Outcome weighed = torol(box, by_batch ? std::vector<std::string>{} : names);
  std::string expected;
  for (std::size_t k = 0; k < names.size(); ++k) {
    expected += (by_batch ? "line " + std::to_string(k + 1) + ": " : "") + names[k] +
                ": would delete (145 bytes), named so in the catalogue\n";
  }
  EXPECT_EQ(weighed.out, expected + (by_batch ? "3 lines" : "3 images") +
                             ": 3 would be deleted (435 bytes), 0 left alone\n");
  EXPECT_EQ(weighed.status, 0);
}

}  // namespace
}  // namespace e2e
