// quernix-torol.exe's own cases under Wine: the hold on each checked file, the batch that
// quernix.exe writes in the Hungarian code pages, and --trash, which Windows refuses.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/companions.h"
#include "e2e/harness.h"
#include "e2e/torol_cases.h"
#include "support/fixtures.h"

namespace e2e {
namespace {
namespace fs = std::filesystem;

class TorolOnWindows : public testing::Test {
 protected:
  void SetUp() override {
    if (!torol_on_windows() || !windows_program()) GTEST_SKIP() << "quernix-torol.exe's own cases";
    make_folder(box);
  }
  Sandbox box;
};

// Waits, bounded, until the program has made `name` in the sandbox.
bool appears(const Sandbox& box, const std::string& name) {
  for (int tries = 0; tries < 3000; ++tries) {
    if (box.exists(name)) return true;
    ::usleep(10'000);
  }
  return false;
}

// While the checked file is held, another program can neither write it, nor rename it, nor
// delete it: each is a sharing violation. Once the hold ends, the run acts on that very file.
TEST_F(TorolOnWindows, AHeldFileRefusesAWriterARenameAndADelete) {
  const char* const helper = std::getenv("QUERNIX_TRY_HELD");
  if (helper == nullptr) GTEST_SKIP() << "no try-held.exe (QUERNIX_TRY_HELD)";
  box.write("torol.bat", kBatch);
  RunOptions options;
  options.command = torol_command();
  options.capture = "torol";
  options.environment = {{"QUERNIX_TOROL_HOLD", "held.flag"}};
  Running held(box, {"--apply"}, options);
  ASSERT_TRUE(appears(box, "held.flag"));
  RunOptions tries;
  tries.command = {"wine", helper};
  tries.capture = "tries";
  const Outcome tried = run(box, {"GAME.CAS"}, "", tries);
  EXPECT_EQ(tried.out,
            "open for writing: refused (32)\n"
            "rename: refused (32)\n"
            "delete: refused (32)\n");
  EXPECT_EQ(tried.status, 0);
  EXPECT_EQ(box.read("GAME.CAS"), fixtures::game_image());
  EXPECT_FALSE(box.exists("GAME.CAS.moved"));
  fs::remove(box.work() / "held.flag");
  const Outcome outcome = held.finish();
  EXPECT_EQ(as_lf(outcome.out),
            "line 1: GAME.CAS: deleted (272 bytes), named so in the catalogue\n"
            "line 2: OTHER.CAS: deleted (145 bytes), named so in the catalogue\n"
            "2 lines: 2 deleted (417 bytes), 0 left alone\n");
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_FALSE(box.exists("GAME.CAS"));
  EXPECT_FALSE(box.exists("OTHER.CAS"));
}

// A file that another program holds open for writing is not opened, and stays.
TEST_F(TorolOnWindows, AFileInUseByAnotherProgramIsLeftAlone) {
  const char* const holder_exe = std::getenv("QUERNIX_HOLDER");
  if (holder_exe == nullptr) GTEST_SKIP() << "no hold.exe (QUERNIX_HOLDER)";
  box.write("torol.bat", kBatch);
  RunOptions holding;
  holding.command = {"wine", holder_exe};
  holding.capture = "holder";
  Running holder(box, {"write", "OTHER.CAS"}, holding);
  ASSERT_TRUE(holder.wait_for_output("held\r\n"));
  const Outcome outcome = torol(box, {"--apply"});
  EXPECT_EQ(outcome.out,
            "line 1: GAME.CAS: deleted (272 bytes), named so in the catalogue\n"
            "line 2: OTHER.CAS: left alone: in use by another program\n"
            "2 lines: 1 deleted (272 bytes), 1 left alone\n");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(holder.finish().status, 0);
  EXPECT_EQ(box.read("OTHER.CAS"), other_image());
}

// The attributes, set as a Windows user sets them: a read-only or system file is left alone, a
// hidden one is an image like any other.
TEST_F(TorolOnWindows, TheAttributesDecideAsTheManualSays) {
  struct Case {
    const char* attribute;
    std::string line;  // what line 2 says of OTHER.CAS
    bool kept;
  };
  const std::vector<Case> cases = {
      {"+r", "line 2: OTHER.CAS: left alone: read-only (the read-only attribute)", true},
      {"+s", "line 2: OTHER.CAS: left alone: a system file", true},
      {"+h", "line 2: OTHER.CAS: deleted (145 bytes), named so in the catalogue", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attribute);
    Sandbox case_box;
    make_folder(case_box);
    case_box.write("torol.bat", kBatch);
    ASSERT_EQ(run_windows_tool(case_box, {"cmd", "/c", "attrib", c.attribute, "OTHER.CAS"}), 0);
    const Outcome outcome = torol(case_box, {"--apply"});
    EXPECT_EQ(outcome.out, "line 1: GAME.CAS: deleted (272 bytes), named so in the catalogue\n" +
                               c.line +
                               "\n2 lines: " + (c.kept ? "1 deleted (272" : "2 deleted (417") +
                               " bytes), " + (c.kept ? "1" : "0") + " left alone\n");
    EXPECT_EQ(outcome.status, c.kept ? 1 : 0);
    EXPECT_EQ(case_box.exists("OTHER.CAS"), c.kept);
  }
}

// Windows names a file without regard to case: two lines that differ in case alone are one file,
// counted once, in a dry run too.
TEST_F(TorolOnWindows, TwoLinesNamingOneFileAreOneFile) {
  box.write("torol.bat", "DEL \"GAME.CAS\"\r\nDEL \"game.cas\"\r\n");
  const Outcome outcome = torol(box, {});
  EXPECT_EQ(outcome.out,
            "line 1: GAME.CAS: would delete (272 bytes), named so in the catalogue\n"
            "line 2: game.cas: left alone: already handled in this batch (line 1)\n"
            "2 lines: 1 would be deleted (272 bytes), 1 left alone\n");
  EXPECT_EQ(outcome.status, 1);
}

TEST_F(TorolOnWindows, SlashQuestionMarkAloneIsTheHelp) {
  const Outcome outcome = torol(box, {"/?"});
  EXPECT_TRUE(outcome.out.starts_with("Usage: quernix-torol [--apply | --move-to DIR | --trash]"))
      << outcome.out;
  // The help says what --trash does here.
  EXPECT_NE(outcome.out.find("  --trash          refused on Windows, whose Recycle Bin takes a "
                             "file by its name\n"),
            std::string::npos)
      << outcome.out;
  EXPECT_EQ(outcome.status, 0);
}

TEST_F(TorolOnWindows, TrashIsRefusedBeforeAnythingIsDone) {
  box.write("torol.bat", kBatch);
  const Outcome outcome = torol(box, {"--trash"});
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err,
            "quernix-torol: --trash: no Recycle Bin on Windows, which takes a file by its name "
            "only, not by the handle it was checked on; use --move-to DIR or --keep-in LIBRARY "
            "(see quernix-torol --help)\n");
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(box.read("GAME.CAS"), fixtures::game_image());
  EXPECT_EQ(box.read("OTHER.CAS"), other_image());
}

// A hidden copy that a killed move across volumes left in the folder goes at the next run.
TEST_F(TorolOnWindows, AKilledRunsHiddenCopyIsRemoved) {
  box.make_directory("kept");
  box.write("kept/.quernix-torol-copy-77-1", "half a copy");
  box.write("torol.bat", "DEL \"GAME.CAS\"\r\n");
  const Outcome outcome = torol(box, {"--move-to", "kept"});
  EXPECT_EQ(outcome.out,
            "removed kept\\.quernix-torol-copy-77-1, an unfinished copy of an interrupted run\n"
            "line 1: GAME.CAS: moved to kept\\GAME.CAS (272 bytes), named so in the catalogue\n"
            "1 line: 1 moved (272 bytes), 0 left alone\n");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_FALSE(box.exists("kept/.quernix-torol-copy-77-1"));
  EXPECT_EQ(box.read("kept/GAME.CAS"), fixtures::game_image());
}

// The names quernix.exe writes into the batch in the OEM code page 852 (the Hungarian console's)
// are read back as the files they name: accented letters, the characters cmd treats apart, a name
// whose full path is beyond MAX_PATH. Beside each lies a decoy that a name read in another code
// page would reach instead; it holds an image the catalogue lacks, and stays.
TEST_F(TorolOnWindows, ActsExactlyOnTheBatchThatTheScanWroteInTheHungarianCodePages) {
  const HungarianLocale hungarian(box);  // ANSI 1250, OEM 852
  if (hungarian.empty()) GTEST_SKIP() << hungarian.why();
  fs::remove(box.work() / "GAME.CAS");
  fs::remove(box.work() / "OTHER.CAS");
  // UTF-8 on the Unix side; in the catalogue, code page 1250.
  const std::string long_utf8 = "Hossz\xC3\xBA n\xC3\xA9v " + std::string(230, 'x') + ".cas";
  const std::string long_1250 = "Hossz\xFA n\xE9v " + std::string(230, 'x') + ".cas";
  // Its full path is longer than MAX_PATH, so that only its \\?\ form reaches it (two of its
  // characters take two bytes).
  ASSERT_GT((box.work() / long_utf8).string().size() - 2, 260u);
  box.write("quernixa.txt", fixtures::catalogue({{"Els\xF5", "\xF5%&^.cas", "384"},
                                                 {"M\xE1sodik", "a&b^c%d.cas", "384"},
                                                 {"Harmadik", long_1250, "384"}}));
  box.write("\xC5\x91%&^.cas", fixtures::game_image());  // o double acute: 1250 F5, 852 8B
  box.write("a&b^c%d.cas", fixtures::game_image());
  box.write(long_utf8, fixtures::game_image());
  // 852's 8B read as code page 437 is i diaeresis, as 1250 a single angle quote.
  const std::string decoy = fixtures::cas_image(1, 17, "\x09");
  box.write("\xC3\xAF%&^.cas", decoy);
  box.write("\xE2\x80\xB9%&^.cas", decoy);
  box.write("a&b^c%%d.cas", decoy);
  box.write("a&bc%d.cas", decoy);
  ASSERT_EQ(run(box, {"*.cas"}, "").status, 0);
  const std::string batch = box.read("torol.bat");
  ASSERT_NE(batch.find("DEL \"\x8B%%&^.cas\"\r\n"), std::string::npos) << batch;
  const Outcome outcome = torol(box, {"--apply"});
  EXPECT_EQ(outcome.out,
            "line 1: a&b^c%d.cas: deleted (272 bytes), named so in the catalogue\n"
            "line 2: " +
                long_utf8 +
                ": deleted (272 bytes), named so in the catalogue\n"
                "line 3: \xC5\x91%&^.cas: deleted (272 bytes), named so in the catalogue\n"
                "3 lines: 3 deleted (816 bytes), 0 left alone\n");
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_FALSE(box.exists("\xC5\x91%&^.cas"));
  EXPECT_FALSE(box.exists("a&b^c%d.cas"));
  EXPECT_FALSE(box.exists(long_utf8));
  for (const std::string name :
       {"\xC3\xAF%&^.cas", "\xE2\x80\xB9%&^.cas", "a&b^c%%d.cas", "a&bc%d.cas"}) {
    EXPECT_EQ(box.read(name), decoy) << name;
  }
  EXPECT_EQ(box.read("torol.bat"), batch);
}

}  // namespace
}  // namespace e2e
