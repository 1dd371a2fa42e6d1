// quernix-report: the read-only audit of a collection, byte for byte on standard output and
// standard error, with its exit statuses.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "e2e/companions.h"
#include "e2e/harness.h"
#include "support/fixtures.h"
#include "support/report_texts.h"

namespace e2e {
namespace {
namespace fs = std::filesystem;

// Ten columns, so each expected row has nine tabs, with nothing between them where a field is
// empty.
constexpr std::string_view kTsvHeader =
    "status\traw_crc\tsize\tpath\tfull_name\tfile_name\tline\tname_agrees\tduplicate_of\treason\n";
constexpr std::string_view kUsage =
    "Usage: quernix-report [--tsv | --json | --dat] [--hashes] [--missing] [--recursive]";

// The options come by value: a caller sets what its case needs, such as locale or unprivileged,
// while command and capture are overwritten here.
Outcome report(const Sandbox& box, const std::vector<std::string>& args, RunOptions options = {}) {
  options.command = report_command();
  options.capture = "report";
  return run(box, args, "", options);
}

// Lines for people end as the system's do.
std::string ends(std::string_view text) {
  std::string out;
  for (const char c : text) out += c == '\n' && windows_program() ? "\r\n" : std::string(1, c);
  return out;
}

// Adds the full stops and line ends itself, so pass bare counts. Leave records empty for a run
// without --missing, which prints no second line.
std::string summary(std::string_view images, std::string_view records = {}) {
  std::string text = "Checked " + std::string(images) + ".\n";
  if (!records.empty()) text += "Catalogue records: " + std::string(records) + ".\n";
  return ends(text);
}

const fixtures::Record kGame{"J\xE1t\xE9k", "GAME.CAS", "384"};
const fixtures::Record kCopy{"Copy", "COPY.CAS", "384"};  // shadowed by kGame
// RO.CAS holds the single data byte 0x91, which is 145, its raw CRC. Its size is 144 + 1 = 145
// too, so both columns happen to show the same number.
const fixtures::Record kReadOnly{"Read only", "RO.CAS", "145"};
const fixtures::Record kLost{"Lost", "LOST.CAS", "999"};
const fixtures::Record kBad{"Bad", "BAD.CAS", "0384"};  // no raw CRC is written so

// One folder with an image of every status. Links and FIFOs only natively: Wine shows neither.
void make_collection(const Sandbox& box) {
  // The order of the records fixes the line column of the expected rows: at three lines a record
  // they start at 1, 4, 7, 10 and 13.
  box.write("quernixa.txt", fixtures::catalogue({kGame, kCopy, kReadOnly, kLost, kBad}));
  box.write("GAME.CAS", fixtures::game_image());
  box.write("RO.CAS", fixtures::cas_image(1, 17, "\x91"));
  box.make_read_only("RO.CAS");
  // The length is given because the text holds zero bytes, and the first of them would otherwise
  // end the string after one byte.
  box.write("bad.cas", std::string("\x11\0\0\0\0", 5));
  box.write("copy.cas", fixtures::game_image());
  // The header declares 2 * 128 + 16 = 272 bytes, but with one data byte the file has 144 + 1 =
  // 145.
  box.write("cut.cas", fixtures::cas_image(2, 16, "\x01"));
  box.write("empty.cas", "");
  box.write("new.cas", fixtures::cas_image(1, 17, "\x07"));
  // Here the file is the 144 bytes of the header and nothing more, while 1 * 128 + 0 = 128 is
  // declared, so there is no data to take a raw CRC from.
  box.write("nodata.cas", fixtures::cas_image(1, 0, ""));
  box.write("text.cas", "hello");
  box.write("twin.cas", fixtures::game_image());
  // A whole image without the .cas ending, and below it one in a subfolder: neither may appear in
  // a run without --recursive.
  box.write("notes.txt", fixtures::game_image());
  box.make_directory("sub");
  box.write("sub/deep.cas", fixtures::game_image());
  if (!windows_program()) {
    // Opening a FIFO for reading normally waits for a writer, so the report has to look at the
    // file's type first or it would hang here.
    box.make_fifo("fifo.cas");
    // The link leads to a good image, yet its row must say unreadable: links are reported and not
    // followed.
    fs::create_symlink("GAME.CAS", box.work() / "link.cas");
  }
}

// copy.cas is given the first record with its raw CRC, GAME.CAS, and still has name_agrees true,
// because the shadowed kCopy has the same raw CRC and the name COPY.CAS, letter case aside.
// twin.cas fits neither name and is the one that differs in collection_counts.
std::string collection_tsv() {
  std::string rows =
      std::string(kTsvHeader) +
      "identified\t384\t272\tGAME.CAS\tJ\xC3\xA1t\xC3\xA9k\tGAME.CAS\t1\ttrue\t\t\n"
      "identified\t145\t145\tRO.CAS\tRead only\tRO.CAS\t7\ttrue\t\t\n"
      "bad-header\t\t5\tbad.cas\t\t\t\t\t\ta bad CAS header: BLKNUM and BLKMAR are both 0\n"
      "identified\t384\t272\tcopy.cas\tJ\xC3\xA1t\xC3\xA9k\tGAME.CAS\t1\ttrue\t"
      "GAME.CAS\t\n"
      "short\t\t145\tcut.cas\t\t\t\t\t\tcut short: the header declares 272 bytes, the file has "
      "145\n"
      "not-cas\t\t0\tempty.cas\t\t\t\t\t\tthe file is empty\n";
  // These two rows belong here, between empty.cas and new.cas, because the rows follow the byte
  // order of the names.
  if (!windows_program()) rows += "unreadable\t\t\tfifo.cas\t\t\t\t\t\tnot a regular file\n";
  if (!windows_program()) rows += "unreadable\t\t\tlink.cas\t\t\t\t\t\ta symbolic link\n";
  rows +=
      "unknown\t7\t145\tnew.cas\t\t\t\t\t\t\n"
      "no-raw-crc\t\t144\tnodata.cas\t\t\t\t\t\tno raw CRC: the header declares 128 bytes, no data "
      "after the header\n"
      "not-cas\t\t5\ttext.cas\t\t\t\t\t\tnot a CAS image: the first byte is not 0x11\n"
      "identified\t384\t272\ttwin.cas\tJ\xC3\xA1t\xC3\xA9k\tGAME.CAS\t1\tfalse\tGAME.CAS\t\n";
  return rows;
}

// 4 identified + 1 unknown + 5 broken make 10; the FIFO and the link add 2 unreadable natively,
// which makes 12.
std::string collection_counts() {
  return windows_program() ? "10 images: 4 identified (1 of them with a name that differs), 1 "
                             "unknown, 5 broken (2 not-cas, 1 bad-header, 1 short, 1 "
                             "no-raw-crc), 0 unreadable"
                           : "12 images: 4 identified (1 of them with a name that differs), 1 "
                             "unknown, 5 broken (2 not-cas, 1 bad-header, 1 short, 1 "
                             "no-raw-crc), 2 unreadable";
}

TEST(Report, EveryStatusOfOneFolderInTsv) {
  Sandbox box;
  make_collection(box);
  const Outcome outcome = report(box, {"--tsv"});
  EXPECT_EQ(outcome.out, collection_tsv());
  EXPECT_EQ(outcome.err, summary(collection_counts()));
  EXPECT_EQ(outcome.status, 1);
  // Read only: nothing written, nothing taken.
  EXPECT_FALSE(box.exists("torol.bat"));
}

TEST(Report, MissingListsTheRecordsNoImageMatched) {
  Sandbox box;
  make_collection(box);
  const Outcome outcome = report(box, {"--tsv", "--missing"});
  // The records' rows come after all images, in catalogue order. Bad has an empty raw_crc: "0384"
  // equals 384 as a number, but its leading zero keeps it from ever matching, so it is not counted
  // as shadowed.
  EXPECT_EQ(outcome.out, collection_tsv() +
                             "shadowed\t384\t\t\tCopy\tCOPY.CAS\t4\t\t\t\n"
                             "missing\t999\t\t\tLost\tLOST.CAS\t10\t\t\t\n"
                             "never-found\t\t\t\tBad\tBAD.CAS\t13\t\t\t\n");
  EXPECT_EQ(outcome.err, summary(collection_counts(), "1 missing, 1 shadowed, 1 never-found"));
  EXPECT_EQ(outcome.status, 1);
}

TEST(Report, AllIdentifiedIsStatusZero) {
  Sandbox box;
  box.write("quernixa.txt",
            fixtures::catalogue({kGame}) + "\r\n\r\n");  // blank lines at the end: no record
  box.write("GAME.CAS", fixtures::game_image());
  const Outcome outcome = report(box, {"--json", "--missing"});
  EXPECT_EQ(outcome.out,
            "{\"status\":\"identified\",\"raw_crc\":384,\"size\":272,\"path\":\"GAME.CAS\","
            "\"full_name\":\"J\xC3\xA1t\xC3\xA9k\",\"file_name\":\"GAME.CAS\",\"line\":1,"
            "\"name_agrees\":true,\"duplicate_of\":null,\"reason\":null}\n");
  EXPECT_EQ(outcome.err,
            summary("1 image: 1 identified (0 of them with a name that differs), 0 unknown, 0 "
                    "broken (0 not-cas, 0 bad-header, 0 short, 0 no-raw-crc), 0 unreadable",
                    "0 missing, 0 shadowed, 0 never-found"));
  EXPECT_EQ(outcome.status, 0);
}

// Files before subfolders, each depth first. Natively also: an unreadable folder is one result,
// and a folder without write permission reads as any other.
TEST(Report, SubfoldersOnlyWhenRecursive) {
  const bool permissions = !windows_program();
  Sandbox box;
  box.write("quernixa.txt", fixtures::catalogue({kGame}));
  box.write("a.cas", fixtures::game_image());
  box.make_directory("ro");
  box.write("ro/GAME.CAS", fixtures::game_image());
  box.make_directory("sub");
  box.make_directory("sub/inner");
  box.write("sub/inner/x.cas", fixtures::cas_image(1, 17, "\x07"));
  box.write("sub/z.cas", fixtures::cas_image(1, 17, "\x07"));
  RunOptions options;
  if (permissions) {
    box.make_directory("locked");
    box.write("locked/x.cas", fixtures::game_image());
    fs::permissions(box.work() / "locked", fs::perms::none);
    // Reading and entering stay allowed to everyone and writing to no one, so the unprivileged run
    // can still list the folder and open its image.
    fs::permissions(box.work() / "ro", fs::perms::owner_read | fs::perms::owner_exec |
                                           fs::perms::group_read | fs::perms::group_exec |
                                           fs::perms::others_read | fs::perms::others_exec);
    // Root is not held back by mode bits: run as root, the report would read "locked" and its
    // "Permission denied" row would not appear.
    options.unprivileged = true;
  }
  const std::string first =
      std::string(kTsvHeader) +
      "identified\t384\t272\ta.cas\tJ\xC3\xA1t\xC3\xA9k\tGAME.CAS\t1\tfalse\t\t\n";
  Outcome outcome = report(box, {"--tsv"}, options);
  EXPECT_EQ(outcome.out, first);
  outcome = report(box, {"--tsv", "--recursive"}, options);
  // Restored before the checks, since its owner could neither list nor empty a folder without
  // permissions.
  if (permissions) fs::permissions(box.work() / "locked", fs::perms::owner_all);
  // Joined with the system's separator; TSV doubles a backslash.
  const std::string sep = windows_program() ? "\\\\" : "/";
  // z.cas comes before inner/x.cas, so x.cas is the one marked as the duplicate, although both are
  // unknown. In the same way ro/GAME.CAS points to a.cas in the folder above.
  EXPECT_EQ(outcome.out,
            first + (permissions ? "unreadable\t\t\tlocked\t\t\t\t\t\tPermission denied\n" : "") +
                "identified\t384\t272\tro" + sep +
                "GAME.CAS\tJ\xC3\xA1t\xC3\xA9k\tGAME.CAS\t1\ttrue\ta.cas\t\n"
                "unknown\t7\t145\tsub" +
                sep + "z.cas\t\t\t\t\t\t\nunknown\t7\t145\tsub" + sep + "inner" + sep +
                "x.cas\t\t\t\t\tsub" + sep + "z.cas\t\n");
  EXPECT_EQ(outcome.status, 1);
}

// Names that are not UTF-8 or hold control bytes: exact in TSV, replaced in JSON with the bytes
// beside them in hex. Full names by the whole code page 1250.
TEST(Report, NamesThatAreNotUtf8InBothMachineFormats) {
  if (windows_program()) GTEST_SKIP() << "Unix names are bytes";
  Sandbox box;
  // 0x8A is S with caron, 0xF5 o with double acute, 0x81 undefined in code page 1250.
  box.write("quernixa.txt", fixtures::catalogue({{"\x8A\xF5\x81\\", "A\tB", "384"}}));
  // Four names for one image. By their first bytes they sort as a, b, o and 0xE9, so the name with
  // the tab comes first and the other three have it as duplicate_of.
  box.write("\xE9t.cas", fixtures::game_image());
  box.write("a\tb.cas", fixtures::game_image());
  box.write("back\\slash.cas", fixtures::game_image());
  box.write("ok\xC3\xA9.cas", fixtures::game_image());
  const Outcome tsv = report(box, {"--tsv"});
  // The full name becomes S with caron, o with double acute, U+FFFD for the undefined byte and a
  // doubled backslash; the tab in the file name is written as \x09, since a raw one would start a
  // new column.
  const std::string record = "\t\xC5\xA0\xC5\x91\xEF\xBF\xBD\\\\\tA\\x09B\t1\tfalse\t";
  EXPECT_EQ(tsv.out, std::string(kTsvHeader) + "identified\t384\t272\ta\\x09b.cas" + record +
                         "\t\n"
                         "identified\t384\t272\tback\\\\slash.cas" +
                         record +
                         "a\\x09b.cas\t\n"
                         "identified\t384\t272\tok\xC3\xA9.cas" +
                         record +
                         "a\\x09b.cas\t\n"
                         "identified\t384\t272\t\\xe9t.cas" +
                         record + "a\\x09b.cas\t\n");

  const Outcome json = report(box, {"--json"});
  std::istringstream lines(json.out);
  std::vector<nlohmann::json> objects;
  for (std::string line; std::getline(lines, line);) objects.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(objects.size(), 4U);
  const std::vector<std::string> keys = {"status",       "raw_crc",   "size", "path",
                                         "full_name",    "file_name", "line", "name_agrees",
                                         "duplicate_of", "reason"};
  for (const nlohmann::json& object : objects) {
    EXPECT_EQ(object["full_name"], "\xC5\xA0\xC5\x91\xEF\xBF\xBD\\");
    EXPECT_EQ(object["file_name"], "A\tB");
    for (const std::string& key : keys) EXPECT_TRUE(object.contains(key)) << key;
  }
  EXPECT_EQ(objects[0]["path"], "a\tb.cas");
  // A tab could be written in JSON, yet a control byte still brings path_hex, here 61 09 62 and
  // then ".cas". A backslash or a valid UTF-8 letter does not.
  EXPECT_EQ(objects[0]["path_hex"], "6109622e636173");
  EXPECT_FALSE(objects[1].contains("path_hex"));
  EXPECT_EQ(objects[1]["path"], "back\\slash.cas");
  EXPECT_FALSE(objects[2].contains("path_hex"));
  EXPECT_EQ(objects[3]["path"], "\xEF\xBF\xBDt.cas");
  EXPECT_EQ(objects[3]["path_hex"], "e9742e636173");
  EXPECT_EQ(objects[3]["duplicate_of"], "a\tb.cas");
  // path_hex is an eleventh key, present just where it is needed; the ten others are there in each
  // object, null when they have no value.
  EXPECT_EQ(objects[0].size(), keys.size() + 1);
  EXPECT_EQ(objects[1].size(), keys.size());
}

// For every image quernix checks to a lookup, the report has the raw CRC and the record that
// quernix finds.
TEST(Report, AgreesWithTheScanOnTheSameFolder) {
  Sandbox box;
  const fixtures::Record game{"Game", "GAME.CAS", "384"};
  const fixtures::Record other{"Other", "OTHER.CAS", "7"};
  // B has the raw CRC of game but comes after it, so both programs must settle on the first
  // record. A matches no image and moves the others down, so a lookup that took the first record
  // blindly would show.
  box.write("quernixa.txt",
            fixtures::catalogue({{"A", "A.CAS", "1"}, game, {"B", "B.CAS", "384"}, other}));
  box.write("GAME.CAS", fixtures::game_image());
  box.write("OTHER.CAS", fixtures::cas_image(1, 17, "\x07"));
  box.write("new.cas", fixtures::cas_image(1, 17, "\x09"));
  box.write("text.cas", "not an image");
  const Outcome json = report(box, {"--json"});
  const Outcome scan = run(box, {"*.cas"}, "");
  ASSERT_EQ(scan.status, 0) << scan.err;
  std::istringstream lines(json.out);
  int looked_up = 0;
  for (std::string line; std::getline(lines, line);) {
    const nlohmann::json r = nlohmann::json::parse(line);
    const std::string path = r["path"];
    if (r["status"] == "identified") {
      ++looked_up;
      EXPECT_NE(scan.out.find(fixtures::found(path, r["full_name"].get<std::string>(),
                                              r["file_name"].get<std::string>(),
                                              std::to_string(r["raw_crc"].get<int>()))),
                std::string::npos)
          << path;
    } else if (r["status"] == "unknown") {
      ++looked_up;
      EXPECT_NE(scan.out.find(fixtures::not_found(path, r["raw_crc"].get<int>())),
                std::string::npos)
          << path;
    } else {
      // Images that are not looked up, here text.cas, must not appear in the scan's output as a
      // path followed by " :".
      EXPECT_EQ(scan.out.find(path + " :"), std::string::npos) << path;
    }
  }
  // GAME.CAS, OTHER.CAS and new.cas. Without this count the loop would also pass on an empty
  // report.
  EXPECT_EQ(looked_up, 3);
}

// The table for people: UTF-8 in a UTF-8 locale, else the program's code page 852.
TEST(Report, TableForPeople) {
  if (windows_program()) GTEST_SKIP() << "the locale of a Unix terminal";
  Sandbox box;
  box.write("quernixa.txt", fixtures::catalogue({kGame}));
  box.write("GAME.CAS", fixtures::game_image());
  box.write("new.cas", fixtures::cas_image(1, 17, "\x07"));
  const std::string head = "status         raw CRC  name              full name\n";
  RunOptions options;
  options.locale = "C.UTF-8";
  // The one record is matched, so --missing adds no row to this table.
  EXPECT_EQ(report(box, {"--missing"}, options).out,
            head +
                "identified         384  GAME.CAS          J\xC3\xA1t\xC3\xA9k\n"
                "unknown              7  new.cas\n");
  // In code page 852 the letters á and é are the bytes A0 and 82.
  options.locale = "C";
  EXPECT_EQ(report(box, {}, options).out,
            head +
                "identified         384  GAME.CAS          J\xA0t\x82k\n"
                "unknown              7  new.cas\n");
}

// One command line and its answer; runs that succeed are among them too. err_start is compared as
// a prefix because a system's own reason may follow, so an empty one accepts any text.
struct Refusal {
  std::string name;
  std::vector<std::string> args;
  std::string out;
  std::string err_start;
  int status;
  bool machine_output = false;  // TSV and JSON end their lines with LF everywhere
};

// GoogleTest finds this by its name in the type's namespace and prints the case's name instead of
// the object's raw bytes.
void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

class ReportCommandLine : public testing::TestWithParam<Refusal> {};

TEST_P(ReportCommandLine, Answers) {
  Sandbox box;
  box.write("quernixa.txt", fixtures::catalogue({kGame}));
  box.write("GAME.CAS", fixtures::game_image());
  box.make_directory("empty");
  const Outcome outcome = report(box, GetParam().args);
  EXPECT_EQ(outcome.out, GetParam().machine_output ? GetParam().out : ends(GetParam().out));
  EXPECT_TRUE(outcome.err.starts_with(ends(GetParam().err_start))) << outcome.err;
  EXPECT_EQ(outcome.status, GetParam().status);
}

// The test passes err_start through ends(), so the case that uses this adds "Checked " and the
// final ".\n" itself. summary() has already converted its line ends, and on Windows a second pass
// would give "\r\r\n".
const std::string kNone =
    "0 images: 0 identified (0 of them with a name that differs), 0 unknown, 0 broken (0 "
    "not-cas, 0 bad-header, 0 short, 0 no-raw-crc), 0 unreadable";

// The last argument turns the first field into the test's name, so it must be unique here and made
// of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReportCommandLine,
    testing::Values(
        Refusal{"Version", {"--version"}, "quernix-report " QUERNIX_VERSION "\n", "", 0},
        Refusal{"UnknownOption", {"--bogus"}, "", "quernix-report: ", 2},
        Refusal{"TwoFormats", {"--tsv", "--json"}, "", "quernix-report: ", 2},
        Refusal{"NoCatalogue",
                {"--catalogue", "none.txt"},
                "",
                "quernix-report: none.txt: the catalogue cannot be read (",
                2},
        Refusal{"CatalogueIsAFolder", {"--catalogue", "empty"}, "", "quernix-report: empty: ", 2},
        // The other PATHs are reported too: a missing one is status 1, as in quernix-add.
        Refusal{"MissingPath",
                {"--tsv", "gone.cas", "GAME.CAS"},
                std::string(kTsvHeader) +
                    "identified\t384\t272\tGAME.CAS\tJ\xC3\xA1t\xC3\xA9k\tGAME.CAS\t1\ttrue\t\t\n",
                "quernix-report: gone.cas: does not exist (",
                1,
                true},
        Refusal{"EmptyFolder", {"--json", "--", "empty"}, "", "Checked " + kNone + ".\n", 0}),
    [](const testing::TestParamInfo<Refusal>& param) { return param.param.name; });

TEST(Report, HelpShowsTheUsage) {
  Sandbox box;
  const Outcome outcome = report(box, {"--help"});
  EXPECT_TRUE(outcome.out.starts_with(kUsage)) << outcome.out;
  EXPECT_EQ(outcome.status, 0);
  // The same pair as in TwoFormats but the other way round: the message names the later option as
  // the one that does not fit the earlier.
  const Outcome refused = report(box, {"--json", "--tsv"});
  EXPECT_EQ(refused.err,
            ends("quernix-report: --tsv: not with --json (see quernix-report --help)\n"));
  EXPECT_EQ(refused.status, 2);
}

}  // namespace
// Every kind of byte JSON escapes, in a path and in catalogue texts: the short escapes, the
// other control bytes as \u00XX, the quote and the backslash; DEL and '/' as they are, a byte
// that is no UTF-8 replaced (and the path's bytes in hex beside it).
TEST(Report, JsonEscapesEveryByteThatNeedsIt) {
  if (windows_program()) GTEST_SKIP() << "control bytes in a file name are a Linux matter";
  // '/' stands in the catalogue text only: in a path it parts folders.
  Sandbox box;
  // A hex escape takes in all hex digits that follow it, so the "." after \x0B is needed: directly
  // before "CAS" the escape would swallow the C and the A.
  box.write("quernixa.txt",
            fixtures::catalogue({{"Q\"B\\S\x01\x1F\x7F\t\b\f\xE1/", "F\\\"\x0B.CAS", "999"}}));
  box.write("a\"b\\c\x01\x08\x09\x0A\x0C\x0D\x1F\x7F\xFF.cas", "no");
  const Outcome outcome = report(box, {"--json", "--missing"});
  EXPECT_EQ(outcome.out,
            "{\"status\":\"not-cas\",\"raw_crc\":null,\"size\":2,"
            "\"path\":\"a\\\"b\\\\c\\u0001\\b\\t\\n\\f\\r\\u001f\x7F\xEF\xBF\xBD.cas\","
            "\"full_name\":null,\"file_name\":null,\"line\":null,\"name_agrees\":null,"
            "\"duplicate_of\":null,\"reason\":\"not a CAS image: the first byte is not 0x11\","
            "\"path_hex\":\"6122625c630108090a0c0d1f7fff2e636173\"}\n"
            "{\"status\":\"missing\",\"raw_crc\":999,\"size\":null,\"path\":null,"
            "\"full_name\":\"Q\\\"B\\\\S\\u0001\\u001f\x7F\\t\\b\\f\xC3\xA1/\","
            "\"file_name\":\"F\\\\\\\"\\u000b.CAS\",\"line\":1,\"name_agrees\":null,"
            "\"duplicate_of\":null,\"reason\":null}\n");
}

}  // namespace e2e
