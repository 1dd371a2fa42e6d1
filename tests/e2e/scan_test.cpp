// Scan mode: every directory entry that the pattern matches, in the directory's own order.
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>
#include <thread>

#include "e2e/harness.h"
#include "support/fixtures.h"
#include "support/report_texts.h"

namespace e2e {
namespace {

const fixtures::Record kGame{"J\xE1t\xE9k", "GAME.CAS", std::string(fixtures::kGameCrc)};
const fixtures::Record kOther{"M\xE1sik", "OTHER.CAS", "7"};

// The names of `dir` in the order the program's directory search delivers them: the order of
// the listing itself on Linux; "." and ".." first, then sorted without regard to case, under
// Wine.
std::vector<std::string> listing(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return names;
  while (const dirent* e = ::readdir(d)) names.emplace_back(e->d_name);
  ::closedir(d);
  if (windows_program()) {
    const auto key = [](const std::string& n) {
      std::string k = n;
      std::transform(k.begin(), k.end(), k.begin(),
                     [](unsigned char c) { return std::toupper(c); });
      return std::make_pair(n != "." && n != "..", k);
    };
    std::stable_sort(names.begin(), names.end(),
                     [&](const auto& a, const auto& b) { return key(a) < key(b); });
  }
  return names;
}

// What the scan writes for each candidate, by name; names without an entry are not matched.
using Blocks = std::map<std::string, std::string>;

std::string in_listing_order(const Sandbox& box, const Blocks& blocks) {
  std::string out;
  for (const std::string& name : listing(box.work())) {
    if (const auto it = blocks.find(name); it != blocks.end()) out += name + "\r\n" + it->second;
  }
  return out;
}

// The DEL lines for `found`, in listing order.
std::string batch_in_listing_order(const Sandbox& box, const std::vector<std::string>& found) {
  std::string batch;
  for (const std::string& name : listing(box.work())) {
    if (std::find(found.begin(), found.end(), name) != found.end())
      batch += fixtures::del_line(name);
  }
  return batch;
}

std::string game_lines(std::string_view name) {
  return fixtures::lines({"2", "16"}) + fixtures::found(name, "J\xA0t\x82k", kGame.file, kGame.crc);
}

class Scan : public testing::Test {
 protected:
  void SetUp() override { box.write("quernixa.txt", fixtures::catalogue({kGame, kOther})); }
  Sandbox box;
};

// The catalogue is opened for the first lookup: a scan that looks nothing up needs none.
TEST(ScanWithoutCatalogue, RunsWhenNothingIsLookedUp) {
  Sandbox box;
  box.write("README.TXT", "not a cassette");
  const Outcome none = run(box, {"*.none"}, "");
  EXPECT_EQ(none.out, fixtures::kClosing);
  EXPECT_EQ(none.status, 0);
  const Outcome not_cas_only = run(box, {"*.TXT"}, "");
  EXPECT_EQ(not_cas_only.out,
            "README.TXT\r\n" + fixtures::not_cas("README.TXT") + std::string(fixtures::kClosing));
  EXPECT_EQ(not_cas_only.status, 0);
}

// A catalogue written well before the run is read once and then answered from its index: the
// run shows nothing of that, the first of two records of a raw CRC still wins.
TEST(ScanOfAnOldCatalogue, AnswersAsReadingAfreshDoes) {
  Sandbox box;
  const fixtures::Record second{"Harmadik", "THIRD.CAS", "7"};
  box.write("quernixa.txt",
            fixtures::catalogue({kGame, kOther, {"Nyolc", "EIGHT.CAS", "80"}, second}));
  box.write("A.CAS", fixtures::game_image());
  box.write("B.CAS", fixtures::cas_image(1, 17, "\x07"));
  box.write("C.CAS", fixtures::cas_image(1, 17, "\x08"));
  box.write("D.CAS", fixtures::cas_image(1, 17, "\x07"));
  // Older than the step in which file systems keep times, its change time included.
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  const Outcome outcome = run(box, {"?.CAS"}, "");
  const std::string seven = fixtures::lines({"1", "17"});
  const Blocks blocks = {
      {"A.CAS", game_lines("A.CAS")},
      {"B.CAS", seven + fixtures::found("B.CAS", "M\xA0sik", kOther.file, kOther.crc)},
      {"C.CAS", seven + fixtures::not_found("C.CAS", 8)},
      {"D.CAS", seven + fixtures::found("D.CAS", "M\xA0sik", kOther.file, kOther.crc)},
  };
  EXPECT_EQ(outcome.out, in_listing_order(box, blocks) + std::string(fixtures::kClosing));
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(box.read("torol.bat"), batch_in_listing_order(box, {"A.CAS", "B.CAS", "D.CAS"}));
}

// A pattern that matches nothing: no entry of that name, the empty pattern, no such folder, a
// file used as a folder.
class NoMatch : public testing::TestWithParam<std::pair<std::string, std::string>> {};

TEST_P(NoMatch, GivesOnlyTheClosingLines) {
  Sandbox box;
  box.write("quernixa.txt", fixtures::catalogue({kGame, kOther}));
  box.write("GAME.CAS", fixtures::game_image());
  const Outcome outcome = run(box, {GetParam().second}, "");
  EXPECT_EQ(outcome.out, fixtures::kClosing);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(box.read("torol.bat"), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, NoMatch,
                         testing::Values(std::pair{"NoSuchEntry", "*.nothing"},
                                         std::pair{"EmptyPattern", ""},
                                         std::pair{"NoSuchFolder", "missing/*.cas"},
                                         std::pair{"FileAsFolder", "GAME.CAS/"}),
                         [](const auto& p) { return p.param.first; });

TEST_F(Scan, EveryEntryOfTheListingInItsOwnOrder) {
  box.write("GAME.CAS", fixtures::game_image());
  box.write("other.cas", fixtures::cas_image(1, 17, "\x07"));
  box.write("NEW.CAS", fixtures::cas_image(1, 17, "\x08"));
  box.write("README.TXT", "not a cassette");
  box.write("EMPTYHDR.CAS", fixtures::cas_image(0, 0, ""));
  box.write("ZERO.CAS", fixtures::cas_image(2, 16, std::string(128, '\0')));
  box.make_directory("SUB");
  const Outcome outcome = run(box, {"*"}, "");
  const Blocks blocks = {
      {".", fixtures::open_error(".")},
      {"..", fixtures::open_error("..")},
      {"torol.bat", fixtures::open_error("torol.bat")},
      {"quernixa.txt", fixtures::not_cas("quernixa.txt")},
      {"GAME.CAS", game_lines("GAME.CAS")},
      {"other.cas", fixtures::lines({"1", "17"}) +
                        fixtures::found("other.cas", "M\xA0sik", kOther.file, kOther.crc)},
      {"NEW.CAS", fixtures::lines({"1", "17"}) + fixtures::not_found("NEW.CAS", 8)},
      {"README.TXT", fixtures::not_cas("README.TXT")},
      {"EMPTYHDR.CAS", fixtures::lines({"0", "0"}) + fixtures::bad_header("EMPTYHDR.CAS")},
      {"ZERO.CAS", fixtures::lines({"2", "16"})},
      {"SUB", fixtures::open_error("SUB")},
  };
  EXPECT_EQ(outcome.out, in_listing_order(box, blocks) + std::string(fixtures::kClosing));
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(box.read("torol.bat"), batch_in_listing_order(box, {"GAME.CAS", "other.cas"}));
}

TEST_F(Scan, LettersMatchWithoutRegardToCase) {
  box.write("GAME.CAS", fixtures::game_image());
  box.write("game.txt", "x");
  const Outcome outcome = run(box, {"g?ME.cAs"}, "");
  EXPECT_EQ(outcome.out, "GAME.CAS\r\n" + game_lines("GAME.CAS") + std::string(fixtures::kClosing));
  EXPECT_EQ(box.read("torol.bat"), fixtures::del_line("GAME.CAS"));
}

TEST_F(Scan, SubdirectoryIsSkippedAndTheScanGoesOn) {
  box.make_directory("A.CAS");
  box.write("GAME.CAS", fixtures::game_image());
  const Outcome outcome = run(box, {"*.CAS"}, "");
  const Blocks blocks = {{"A.CAS", fixtures::open_error("A.CAS")},
                         {"GAME.CAS", game_lines("GAME.CAS")}};
  EXPECT_EQ(outcome.out, in_listing_order(box, blocks) + std::string(fixtures::kClosing));
}

// A candidate that cannot be opened gets the open error, and the scan goes on: each way the open
// is refused, set up by the case (what it returns is held while the program runs).
using Held = std::shared_ptr<void>;

struct OpenErrorCase {
  std::string name;
  std::string file;  // the candidate, named alone as the pattern
  Held (*prepare)(Sandbox& box);
  std::string_view linux_only;  // why a Windows program skips the case; empty when it does not
  bool unprivileged = false;    // run as nobody, so that permission bits hold
};

void PrintTo(const OpenErrorCase& c, std::ostream* os) { *os << c.name; }

Held nothing(Sandbox&) { return nullptr; }

Held read_only_image(Sandbox& box) {
  box.write("GAME.CAS", fixtures::game_image());
  box.make_read_only("GAME.CAS");
  return nullptr;
}

Held fifo(Sandbox& box) {
  box.make_fifo("PIPE.CAS");
  return nullptr;
}

Held image_only_its_owner_may_write(Sandbox& box) {
  box.write("GAME.CAS", fixtures::game_image());
  std::filesystem::permissions(box.work() / "GAME.CAS", std::filesystem::perms::owner_write);
  return nullptr;
}

Held image_locked_by_a_writer(Sandbox& box) {
  box.write("GAME.CAS", fixtures::game_image());
  return std::make_shared<WriteLock>(box, "GAME.CAS");
}

// A run waiting at its prompt holds its batch; here the same file is a candidate by another
// name, through a hard link.
struct HeldBatch {
  explicit HeldBatch(Sandbox& box) : holder(other, {}) {
    if (!holder.wait_for_output(fixtures::kPrompt))
      throw std::runtime_error("the holder shows no prompt");
    std::filesystem::create_hard_link(other.work() / "torol.bat", box.work() / "HELD.CAS");
  }
  Sandbox other;
  Running holder;
};

Held batch_of_another_run(Sandbox& box) { return std::make_shared<HeldBatch>(box); }

class OpenError : public testing::TestWithParam<OpenErrorCase> {
 protected:
  void SetUp() override { box.write("quernixa.txt", fixtures::catalogue({kGame, kOther})); }
  Sandbox box;
};

TEST_P(OpenError, IsReportedAndTheScanGoesOn) {
  const OpenErrorCase& c = GetParam();
  if (windows_program() && !c.linux_only.empty()) GTEST_SKIP() << c.linux_only;
  const Held held = c.prepare(box);
  RunOptions options;
  options.unprivileged = c.unprivileged;
  const Outcome outcome = run(box, {c.file}, "", options);
  EXPECT_EQ(outcome.out,
            c.file + "\r\n" + fixtures::open_error(c.file) + std::string(fixtures::kClosing));
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(box.read("torol.bat"), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OpenError,
    testing::Values(
        OpenErrorCase{"TheBatchItself", "torol.bat", nothing, {}, false},
        OpenErrorCase{"ReadOnlyImage", "GAME.CAS", read_only_image, {}, false},
        OpenErrorCase{"FifoWithoutWaiting", "PIPE.CAS", fifo, "a Windows folder holds no FIFO",
                      false},
        OpenErrorCase{"ImageTheUserMayNotRead", "GAME.CAS", image_only_its_owner_may_write,
                      "permission bits are a Linux matter", true},
        OpenErrorCase{"ImageLockedByAWriter", "GAME.CAS", image_locked_by_a_writer,
                      "open-file-description locks are a Linux matter", false},
        OpenErrorCase{
            "ImageThatAnotherRunHoldsForWriting", "HELD.CAS", batch_of_another_run, {}, false}),
    [](const auto& p) { return p.param.name; });

TEST_F(Scan, DirectoryPartIsNotPutBeforeTheName) {
  box.make_directory("sub");
  box.write("sub/ONLY.CAS", fixtures::game_image());
  box.write("sub/BOTH.CAS", fixtures::cas_image(1, 17, "\x01"));
  box.write("BOTH.CAS", fixtures::game_image());  // the one examined: the name is taken here
  const Outcome outcome = run(box, {"sub/*.CAS"}, "");
  std::string expected;
  for (const std::string& name : listing(box.work() / "sub")) {
    if (name == "ONLY.CAS") expected += "ONLY.CAS\r\n" + fixtures::open_error("ONLY.CAS");
    if (name == "BOTH.CAS") expected += "BOTH.CAS\r\n" + game_lines("BOTH.CAS");
  }
  EXPECT_EQ(outcome.out, expected + std::string(fixtures::kClosing));
  EXPECT_EQ(box.read("torol.bat"), fixtures::del_line("BOTH.CAS"));
}

// Every argument is a pattern, as a shell hands over `*.cas` expanded; an entry is checked for
// the first pattern that matches it only, and the closing lines come once.
struct PatternsCase {
  std::string name;
  std::vector<std::string> args;
  std::vector<std::vector<std::string>> checked;  // per argument, the entries it checks
};

void PrintTo(const PatternsCase& c, std::ostream* os) { *os << c.name; }

class Patterns : public testing::TestWithParam<PatternsCase> {};

TEST_P(Patterns, EachEntryIsCheckedOnceInArgumentOrder) {
  Sandbox box;
  box.write("quernixa.txt", fixtures::catalogue({kGame, kOther}));
  box.write("GAME.CAS", fixtures::game_image());
  box.write("A1.CAS", fixtures::cas_image(1, 17, "\x07"));
  box.write("ZZ.CAS", fixtures::cas_image(1, 17, "\x08"));
  box.write("ABC.DAT", "not a cassette");
  const Blocks blocks = {
      {"GAME.CAS", game_lines("GAME.CAS")},
      {"A1.CAS", fixtures::lines({"1", "17"}) +
                     fixtures::found("A1.CAS", "M\xA0sik", kOther.file, kOther.crc)},
      {"ZZ.CAS", fixtures::lines({"1", "17"}) + fixtures::not_found("ZZ.CAS", 8)},
      {"ABC.DAT", fixtures::not_cas("ABC.DAT")},
  };
  const Outcome outcome = run(box, GetParam().args, "");
  std::string expected;
  std::string batch;
  for (const std::vector<std::string>& names : GetParam().checked) {
    Blocks these;
    for (const std::string& name : names) these[name] = blocks.at(name);
    expected += in_listing_order(box, these);
    std::vector<std::string> identified;
    std::copy_if(names.begin(), names.end(), std::back_inserter(identified),
                 [](const std::string& name) { return name == "GAME.CAS" || name == "A1.CAS"; });
    batch += batch_in_listing_order(box, identified);
  }
  EXPECT_EQ(outcome.out, expected + std::string(fixtures::kClosing));
  std::string cut;
  for (const std::string& argument : GetParam().args) cut += fixtures::cut_argument(argument);
  EXPECT_EQ(outcome.err, cut);
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(box.read("torol.bat"), batch);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Patterns,
    testing::Values(
        PatternsCase{
            "Overlapping", {"*.CAS", "A*"}, {{"GAME.CAS", "A1.CAS", "ZZ.CAS"}, {"ABC.DAT"}}},
        PatternsCase{"Duplicates", {"GAME.CAS", "GAME.CAS", "game.cas"}, {{"GAME.CAS"}, {}, {}}},
        PatternsCase{"MatchingNothingBetween",
                     {"ZZ.CAS", "*.nothing", "", "A1.CAS"},
                     {{"ZZ.CAS"}, {}, {}, {"A1.CAS"}}},
        PatternsCase{"ShellExpanded",
                     {"A1.CAS", "GAME.CAS", "ZZ.CAS"},
                     {{"A1.CAS"}, {"GAME.CAS"}, {"ZZ.CAS"}}},
        // Cut to 255 bytes each ends in stars; whole, each would need a last letter.
        PatternsCase{"EachCutTo255Bytes",
                     {"G" + std::string(254, '*') + "Q", "A" + std::string(260, '*') + "Q"},
                     {{"GAME.CAS"}, {"A1.CAS", "ABC.DAT"}}}),
    [](const auto& p) { return p.param.name; });

// A name without wildcards is still a pattern: every spelling of it in the folder matches, for
// the first pattern and for the later ones alike.
TEST_F(Scan, NameMatchesEverySpellingOfItAlsoAfterOtherPatterns) {
  if (windows_program()) GTEST_SKIP() << "a Windows folder holds one spelling of a name";
  box.write("a1.cas", fixtures::game_image());
  box.write("A1.CAS", fixtures::game_image());
  box.write("ZZ.CAS", fixtures::cas_image(1, 17, "\x08"));
  const Blocks both = {{"a1.cas", game_lines("a1.cas")}, {"A1.CAS", game_lines("A1.CAS")}};
  const Outcome alone = run(box, {"a1.CAS"}, "");
  EXPECT_EQ(alone.out, in_listing_order(box, both) + std::string(fixtures::kClosing));
  const Outcome later = run(box, {"ZZ.CAS", "*.nothing", "a1.CAS", "A1.cas", "zz.cas"}, "");
  EXPECT_EQ(later.out, "ZZ.CAS\r\n" + fixtures::lines({"1", "17"}) +
                           fixtures::not_found("ZZ.CAS", 8) + in_listing_order(box, both) +
                           std::string(fixtures::kClosing));
  EXPECT_EQ(box.read("torol.bat"), batch_in_listing_order(box, {"a1.cas", "A1.CAS"}));
}

TEST_F(Scan, PatternIsCutTo255Bytes) {
  box.write("A.CAS", fixtures::game_image());
  // Cut to 255 bytes the pattern ends in stars; whole it would need a final Z.
  const std::string pattern = "?.CAS" + std::string(250, '*') + "Z";
  const Outcome outcome = run(box, {pattern}, "");
  EXPECT_EQ(outcome.out, "A.CAS\r\n" + game_lines("A.CAS") + std::string(fixtures::kClosing));
  // Said on standard error, by the 255 bytes the run goes on with; nothing else changes.
  EXPECT_EQ(outcome.err, "quernix: ?.CAS" + std::string(250, '*') +
                             ": cut to its first 255 bytes: an argument is at most 255 bytes\r\n");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(box.read("torol.bat"), fixtures::del_line("A.CAS"));
}

// Every argument is cut alike, options too; a cut one is said before anything else.
TEST_F(Scan, ArgumentOfExactly255BytesIsNotSaid) {
  box.write("A.CAS", fixtures::game_image());
  const Outcome outcome = run(box, {"?.CAS" + std::string(250, '*')}, "");
  EXPECT_EQ(outcome.out, "A.CAS\r\n" + game_lines("A.CAS") + std::string(fixtures::kClosing));
  EXPECT_EQ(outcome.err, "");
}

TEST_F(Scan, CutOptionIsSaidBeforeItsUsageError) {
  const std::string option = "--" + std::string(300, 'x');
  const Outcome outcome = run(box, {option}, "");
  const std::string taken = "--" + std::string(253, 'x');
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, fixtures::cut_argument(option) + "quernix: " + taken +
                             ": no such option (see quernix --help)\r\n");
  EXPECT_EQ(outcome.status, 64);
}

TEST_F(Scan, PercentSignsAreDoubledInTheBatch) {
  box.write("100% JO.CAS", fixtures::game_image());
  const Outcome outcome = run(box, {"100*"}, "");
  EXPECT_EQ(outcome.out,
            "100% JO.CAS\r\n" + game_lines("100% JO.CAS") + std::string(fixtures::kClosing));
  EXPECT_EQ(box.read("torol.bat"), "DEL \"100%% JO.CAS\"\r\n");
}

TEST_F(Scan, ShortImageStopsTheScanAndKeepsTheLinesFoundBeforeIt) {
  // Enough found images before the short one that the batch passes its 256-byte buffer.
  std::vector<std::string> names;
  for (int i = 0; i < 40; ++i) {
    names.push_back("GAME" + std::to_string(i) + ".CAS");
    box.write(names.back(), fixtures::game_image());
  }
  box.write("SHORT.CAS", fixtures::cas_image(2, 16, std::string(10, '\x03')));
  const Outcome outcome = run(box, {"*.CAS"}, "");
  std::string expected;
  std::vector<std::string> before;
  for (const std::string& name : listing(box.work())) {
    if (name == "SHORT.CAS") {
      expected += "SHORT.CAS\r\n" + fixtures::lines({"2", "16"});
      break;
    }
    if (name.ends_with(".CAS")) {
      expected += name + "\r\n" + game_lines(name);
      before.push_back(name);
    }
  }
  EXPECT_EQ(outcome.out, expected);
  EXPECT_EQ(fixtures::report_number(outcome.err), 100) << outcome.err;
  EXPECT_EQ(outcome.status, 100);
  EXPECT_EQ(box.read("torol.bat"), batch_in_listing_order(box, before));
}

// Linux names may hold bytes that no batch line can carry safely.
TEST_F(Scan, NamesThatCannotStandInABatchLineGetNoDelLine) {
  if (windows_program()) GTEST_SKIP() << "Windows names hold no quote or control byte";
  const std::vector<std::string> unsafe = {"Q\"UOTE.CAS", "C\rR.CAS", "L\nF.CAS",
                                           "A\" & echo x & \".CAS"};
  for (const std::string& name : unsafe) box.write(name, fixtures::game_image());
  box.write("SAFE.CAS", fixtures::game_image());
  const Outcome outcome = run(box, {"*.CAS"}, "");
  Blocks blocks;
  for (const std::string& name : unsafe) blocks[name] = game_lines(name);
  blocks["SAFE.CAS"] = game_lines("SAFE.CAS");
  EXPECT_EQ(outcome.out, in_listing_order(box, blocks) + std::string(fixtures::kClosing));
  EXPECT_EQ(box.read("torol.bat"), fixtures::del_line("SAFE.CAS"));
}

}  // namespace
}  // namespace e2e
