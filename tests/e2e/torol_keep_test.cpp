// quernix-torol --keep-in LIBRARY: a file goes only while the library keeps another file of the
// same bytes. A raw CRC is a byte sum, so a library image of the same raw CRC and size is no copy
// until every byte agrees. Linux only.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "e2e/harness.h"
#include "e2e/torol_cases.h"
#include "support/fixtures.h"

namespace e2e {
namespace {
namespace fs = std::filesystem;

// The game's image with one header byte changed: its raw CRC and size stay.
std::string game_but_one_byte() {
  std::string image = fixtures::game_image();
  // The data starts after 144 header bytes, so index 100 is outside the byte sum. The value must
  // differ from the fixture's own byte there, or the image would be a true copy and GAME.CAS would
  // be deleted.
  image[100] = '\x01';
  return image;
}

// A case adds its library to the common folder, runs one batch and names what must vanish; the
// test derives the expected state from a snapshot, so a case need not list the files that stay.
struct KeepCase {
  std::string name;
  std::function<void(const Sandbox&)> make;  // beyond make_folder()
  std::string batch;
  std::vector<std::string> args;
  std::string out;
  int status;
  std::vector<std::string> gone;  // the files the run removed; all others stay
};

void PrintTo(const KeepCase& c, std::ostream* os) { *os << c.name; }

std::vector<KeepCase> keep_cases() {
  return {
      {"AnIdenticalCopyInASubfolder",
       [](const Sandbox& box) {
         // The copy lies one folder down and no --recursive is given: the library is searched with
         // its subfolders.
         box.make_directory("lib");
         box.make_directory("lib/sub");
         box.write("lib/sub/GAME.CAS", fixtures::game_image());
       },
       std::string(kBatch),
       {"--apply", "--keep-in", "lib"},
       "line 1: GAME.CAS: deleted (272 bytes), named so in the catalogue; the same bytes in "
       "lib/sub/GAME.CAS\n"
       "line 2: OTHER.CAS: left alone: no copy in lib\n"
       "2 lines: 1 deleted (272 bytes), 1 left alone\n",
       1,
       {"GAME.CAS"}},
      {"ACopyThatDiffersInOneByte",
       [](const Sandbox& box) {
         box.make_directory("lib");
         // Name, size and raw CRC agree with the batch's file, which leaves the byte comparison to
         // refuse it. OTHER.CAS has a true copy, so the refusal is seen to concern one line and
         // not the run.
         box.write("lib/GAME.CAS", game_but_one_byte());
         box.write("lib/OTHER.CAS", other_image());
       },
       std::string(kBatch),
       {"--apply", "--keep-in", "lib"},
       "line 1: GAME.CAS: left alone: no copy in lib (lib/GAME.CAS has the same raw CRC, but "
       "other bytes)\n"
       "line 2: OTHER.CAS: deleted (145 bytes), named so in the catalogue; the same bytes in "
       "lib/OTHER.CAS\n"
       "2 lines: 1 deleted (145 bytes), 1 left alone\n",
       1,
       {"OTHER.CAS"}},
      {"AnImageOfTheSameRawCrcAndAnotherSize",
       [](const Sandbox& box) {
         box.make_directory("lib");
         // 384 bytes, whose 240 data bytes sum to the game's raw CRC.
         const std::string longer =
             fixtures::cas_image(3, 0, std::string(144, '\x02') + std::string(96, '\x01'));
         // 144 * 2 + 96 * 1 = 384. Were the sum to drift from the game's raw CRC, the image would
         // no longer be a candidate and the report would lose its remark in brackets.
         ASSERT_EQ(fixtures::raw_crc(longer), 384);
         box.write("lib/LONGER.CAS", longer);
       },
       "DEL \"GAME.CAS\"\r\n",
       {"--apply", "--keep-in", "lib"},
       "line 1: GAME.CAS: left alone: no copy in lib (lib/LONGER.CAS has the same raw CRC, but "
       "other bytes)\n"
       "1 line: 0 deleted (0 bytes), 1 left alone\n",
       1,
       {}},
      {"TheSameInodeThroughAHardLink",
       [](const Sandbox& box) {
         box.make_directory("lib");
         // The link gives the inode a second name, and the report gives that count as the reason,
         // with no word of the library. lib must exist first, or link() fails.
         ASSERT_EQ(::link((box.work() / "GAME.CAS").c_str(), (box.work() / "lib/GAME.CAS").c_str()),
                   0);
       },
       "DEL \"GAME.CAS\"\r\n",
       {"--apply", "--keep-in", "lib"},
       "line 1: GAME.CAS: left alone: has 2 hard links\n"
       "1 line: 0 deleted (0 bytes), 1 left alone\n",
       1,
       {}},
      {"TheSameInodeThroughALinkToTheFolder",
       [](const Sandbox& box) { fs::create_directory_symlink(".", box.work() / "mirror"); },
       "DEL \"GAME.CAS\"\r\n",
       {"--apply", "--keep-in", "mirror"},
       "line 1: GAME.CAS: left alone: no copy in mirror (mirror/GAME.CAS is this file itself)\n"
       "1 line: 0 deleted (0 bytes), 1 left alone\n",
       1,
       {}},
      {"TheNameNeedNotAgreeWhereACopyStays",
       [](const Sandbox& box) {
         // No record names RENAMED.CAS and --by-crc is absent: the proven copy in lib is enough
         // without the agreement of names.
         box.write("RENAMED.CAS", fixtures::game_image());
         box.make_directory("lib");
         box.write("lib/GAME.CAS", fixtures::game_image());
       },
       "DEL \"RENAMED.CAS\"\r\n",
       {"--apply", "--keep-in", "lib"},
       "line 1: RENAMED.CAS: deleted (272 bytes), the catalogue names it GAME.CAS; the same "
       "bytes in lib/GAME.CAS\n"
       "1 line: 1 deleted (272 bytes), 0 left alone\n",
       0,
       {"RENAMED.CAS"}},
      // Both copies are in the library and in the batch: the first goes, the second stays.
      {"TwoCopiesInsideTheLibrary",
       [](const Sandbox& box) { box.write("COPY.CAS", fixtures::game_image()); },
       "DEL \"GAME.CAS\"\r\nDEL \"COPY.CAS\"\r\n",
       {"--apply", "--keep-in", "."},
       "line 1: GAME.CAS: deleted (272 bytes), named so in the catalogue; the same bytes in "
       "./COPY.CAS\n"
       "line 2: COPY.CAS: left alone: no copy in . (./GAME.CAS, of the same raw CRC, went "
       "earlier in this run)\n"
       "2 lines: 1 deleted (272 bytes), 1 left alone\n",
       1,
       {"GAME.CAS"}},
      {"TwoCopiesInsideTheLibraryInADryRun",
       [](const Sandbox& box) { box.write("COPY.CAS", fixtures::game_image()); },
       "DEL \"COPY.CAS\"\r\nDEL \"GAME.CAS\"\r\n",
       {"--keep-in", "."},
       "line 1: COPY.CAS: would delete (272 bytes), the catalogue names it GAME.CAS; the same "
       "bytes in ./GAME.CAS\n"
       "line 2: GAME.CAS: left alone: no copy in . (./COPY.CAS, of the same raw CRC, went "
       "earlier in this run)\n"
       "2 lines: 1 would be deleted (272 bytes), 1 left alone\n",
       1,
       {}},
      {"MovedOnlyWithACopy",
       [](const Sandbox& box) {
         box.make_directory("lib");
         // The test takes the presence of this folder as the sign that files were moved, so a
         // deleting case must not make one named kept.
         box.make_directory("kept");
         box.write("lib/GAME.CAS", fixtures::game_image());
       },
       std::string(kBatch),
       {"--keep-in", "lib", "--move-to", "kept"},
       "line 1: GAME.CAS: moved to kept/GAME.CAS (272 bytes), named so in the catalogue; the "
       "same bytes in lib/GAME.CAS\n"
       "line 2: OTHER.CAS: left alone: no copy in lib\n"
       "2 lines: 1 moved (272 bytes), 1 left alone\n",
       1,
       {"GAME.CAS"}},
  };
}

// Every regular file under work() with its bytes, links not followed.
std::map<fs::path, std::string> files_of(const Sandbox& box) {
  std::map<fs::path, std::string> files;
  // The iterator does not enter linked folders by default, so the mirror link to the folder itself
  // causes no endless walk.
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(box.work())) {
    // is_regular_file() follows links, hence the second test: without it a link to a file would be
    // recorded as a file of its own.
    if (entry.is_regular_file() && !entry.is_symlink()) {
      files.emplace(fs::relative(entry.path(), box.work()), box.read(entry.path()));
    }
  }
  return files;
}

class TorolKeepIn : public testing::TestWithParam<KeepCase> {
 protected:
  void SetUp() override {
    // A skip in SetUp() also keeps the test body from running.
    if (mixed_run()) GTEST_SKIP() << kMixed;
    make_folder(box);
  }
  Sandbox box;
};

TEST_P(TorolKeepIn, ActsOnlyWhereTheLibraryKeepsTheSameBytes) {
  const KeepCase& c = GetParam();
  // Runs after make_folder(), since the hard link case needs GAME.CAS to be there, and before the
  // snapshot, which has to hold the library and the batch as well.
  c.make(box);
  box.write("torol.bat", c.batch);
  const std::map<fs::path, std::string> before = files_of(box);
  const Outcome outcome = torol(box, c.args);
  EXPECT_EQ(outcome.out, system_paths(c.out));
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, c.status);
  // What went is gone; everything else, the library too, is there with its bytes. A file moved
  // is only where it went.
  std::map<fs::path, std::string> expected = before;
  for (const std::string& file : c.gone) {
    // Stops at a name that was not in the folder before the run, for which at() below would throw.
    ASSERT_EQ(expected.count(file), 1u) << file;
    // Has to come before erase(), as it reads the bytes from the old entry: in MovedOnlyWithACopy
    // the content of GAME.CAS is then expected at kept/GAME.CAS.
    if (box.exists("kept")) expected.emplace(fs::path("kept") / file, expected.at(file));
    expected.erase(file);
  }
  // Equality of the whole maps also catches a stray file the run left behind.
  EXPECT_EQ(files_of(box), expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, TorolKeepIn, testing::ValuesIn(keep_cases()),
                         [](const auto& p) { return p.param.name; });

// Both mistakes, a folder that is not there and an option without its value, end with status 2,
// apart from the 1 of a file left alone. --apply is given each time, so the two images still
// present at the end show that the refusal came before any deletion.
TEST(TorolKeepInRefusals, TheLibraryMustBeAFolder) {
  if (mixed_run()) GTEST_SKIP() << kMixed;
  const Sandbox box;
  make_folder(box);
  box.write("torol.bat", kBatch);
  const Outcome missing = torol(box, {"--apply", "--keep-in", "nolib"});
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err, "quernix-torol: nolib: not an existing directory; nothing changed\n");
  EXPECT_EQ(missing.status, 2);
  const Outcome bare = torol(box, {"--apply", "--keep-in"});
  EXPECT_EQ(bare.err, "quernix-torol: --keep-in: needs a value (see quernix-torol --help)\n");
  EXPECT_EQ(bare.status, 2);
  EXPECT_TRUE(box.exists("GAME.CAS"));
  EXPECT_TRUE(box.exists("OTHER.CAS"));
}

}  // namespace
}  // namespace e2e
