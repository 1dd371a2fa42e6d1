// quernix-report --dat: the report as a Logiqx datafile, byte for byte, valid against the
// Logiqx DTD (xmllint) and read back by Python's XML parser, with names that need escapes.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <sstream>

#include "e2e/companions.h"
#include "e2e/harness.h"
#include "support/fixtures.h"

#ifndef QUERNIX_TEST_DATA
#error "QUERNIX_TEST_DATA names tests/data"
#endif

namespace e2e {
namespace {

// The status starts at -1 so that a command whose pipe never opened cannot pass a check for 0.
// After a run it holds what pclose returns, a wait status in which 0 means a normal exit with code
// 0.
struct Shell {
  std::string out;
  int status = -1;
};

// Collects standard output alone; a caller that wants the error stream too adds 2>&1 to the
// command, as validate does.
Shell shell(const std::string& command) {
  Shell result;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  std::array<char, 4096> chunk{};
  // Reads until fread returns 0, so output longer than one chunk is joined in order. The pipe has
  // to be drained before pclose, or a command still writing could be cut off by the closed pipe
  // and its status would change. The byte count is passed to append because the chunk has no
  // terminator and may hold zero bytes.
  for (std::size_t got; (got = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0;) {
    result.out.append(chunk.data(), got);
  }
  result.status = pclose(pipe);
  return result;
}

// Today (UTC) as the datafile's version.
std::string today() {
  // system_clock counts in UTC, and flooring it to whole days gives the calendar date whatever the
  // local time zone.
  const std::chrono::year_month_day day(
      std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now()));
  char text[16];
  // Zero padding keeps the text at eight digits: 5 March 2024 gives 20240305. With its terminator
  // that fits well inside the 16 bytes.
  std::snprintf(text, sizeof text, "%04d%02u%02u", static_cast<int>(day.year()),
                static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
  return text;
}

// The datafile run on a day that may end during the run: the version either day gives.
struct DatRun {
  Outcome outcome;
  std::string before, after;
};

DatRun run_dat(const Sandbox& box, const std::vector<std::string>& args) {
  DatRun run;
  // The two dates must bracket the run: a program that reads the clock in between sees one of
  // them, even when midnight passes while it works.
  run.before = today();
  run.outcome = run_report(box, args);
  run.after = today();
  return run;
}

// The expected text must hold the word VERSION, since find would otherwise give npos and replace
// would throw. The first match is the one replaced, so nothing ahead of the version element may
// contain that word in capitals; the lower-case tag names do not match.
void expect_datafile(const DatRun& run, const std::string& expected_with_version) {
  const auto with = [&](const std::string& version) {
    std::string text = expected_with_version;
    text.replace(text.find("VERSION"), 7, version);
    return text;
  };
  // A match with the earlier date ends the check silently. Otherwise the later date decides, and a
  // real difference is printed against that text.
  if (run.outcome.out != with(run.before)) {
    EXPECT_EQ(run.outcome.out, with(run.after));
  }
}

// xmllint against the Logiqx DTD: its exit status, and what it said.
Shell validate(const Sandbox& box, const std::string& datafile) {
  box.write("out.dat", datafile);
  // The DTD is given as a local file and --nonet forbids fetching, so the address in the DOCTYPE
  // is not needed. QUERNIX_TEST_DATA has to be a string literal, because it is joined to its
  // neighbours at compile time. The messages of xmllint come back in out, where the tests print
  // them on failure.
  return shell("xmllint --noout --nonet --dtdvalid '" QUERNIX_TEST_DATA "/logiqx-datafile.dtd' '" +
               (box.work() / "out.dat").string() + "' 2>&1");
}

// Each game as Python's XML parser reads it: [name, description, [comments], [[rom name, size,
// crc, md5, sha1], ...]], one JSON array a game, and the header's texts first.
std::vector<nlohmann::json> read_back(const Sandbox& box, const std::string& datafile) {
  box.write("out.dat", datafile);
  box.write("read.py",
            "import json, sys, xml.etree.ElementTree as ET\n"
            "root = ET.parse(sys.argv[1]).getroot()\n"
            "h = root.find('header')\n"
            "print(json.dumps([h.findtext(t) for t in ('name', 'description', 'version', "
            "'author', 'comment')]))\n"
            "for g in root.findall('game'):\n"
            "    print(json.dumps([g.get('name'), g.findtext('description'),\n"
            "        [c.text for c in g.findall('comment')],\n"
            "        [[r.get(a) for a in ('name', 'size', 'crc', 'md5', 'sha1')]\n"
            "         for r in g.findall('rom')]]))\n");
  const Shell python = shell("cd '" + box.work().string() + "' && python3 read.py out.dat");
  std::vector<nlohmann::json> games;
  std::istringstream lines(python.out);
  for (std::string line; std::getline(lines, line);) games.push_back(nlohmann::json::parse(line));
  return games;
}

// One name in three forms that must be changed together: the catalogue's bytes, the same text in
// UTF-8, and that UTF-8 with its XML escapes. For example, the byte E1 becomes C3 A1, and &
// becomes &amp;.
const std::string kGameFull = "J\xE1t\xE9k & <fun> \"q\" 'a'";  // code page 1250
const std::string kGameName = "J\xC3\xA1t\xC3\xA9k & <fun> \"q\" 'a'";
const std::string kGameXml = "J\xC3\xA1t\xC3\xA9k &amp; &lt;fun&gt; &quot;q&quot; &apos;a&apos;";

// Stops inside the open header element; header() adds the rest and closes it.
constexpr std::string_view kHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE datafile PUBLIC \"-//Logiqx//DTD ROM Management Datafile//EN\" "
    "\"http://www.logiqx.com/Dats/datafile.dtd\">\n"
    "<datafile>\n"
    "\t<header>\n"
    "\t\t<name>quernix-report</name>\n";

// The hashes of the fixtures, by Python's zlib and hashlib.
constexpr std::string_view kGameRom =
    "size=\"272\" crc=\"9bf50dcb\" md5=\"3ef261b3c576f061753509a2cf6d36d2\" "
    "sha1=\"fa15ef0403ee11f02e7cae67eb0cc256f0e0299c\"/>\n";
constexpr std::string_view kCtlRom =
    "size=\"145\" crc=\"17b9f072\" md5=\"4bf6e17e302e79bf756b34cabe507b8a\" "
    "sha1=\"94232e107ed3d43ad18853d57d91a5d74949f695\"/>\n";
constexpr std::string_view kNewRom =
    "size=\"145\" crc=\"0ed5c603\" md5=\"41d72883825dab4921edad7a187710f0\" "
    "sha1=\"4e28c3d494b6c9e1e18d8b8e0c7799889a9892db\"/>\n";
constexpr std::string_view kOddRom =
    "size=\"145\" crc=\"9e6adb92\" md5=\"33cfa566a875307de29439a1861fdec2\" "
    "sha1=\"4afd555de3bae5c5d8b9d4c8c669c30f2f6cd397\"/>\n";
// The digests of zero bytes of input.
constexpr std::string_view kEmptyRom =
    "size=\"0\" crc=\"00000000\" md5=\"d41d8cd98f00b204e9800998ecf8427e\" "
    "sha1=\"da39a3ee5e6b4b0d3255bfef95601890afd80709\"/>\n";

// A collection whose names need every escape: accents, '&', '<', quotes, a tab and a control
// byte in the catalogue; '&' and accents in a file name, and natively '<', a quote and a
// control byte too (Windows names cannot hold them).
void make_collection(const Sandbox& box) {
  box.write("quernixa.txt", fixtures::catalogue({{kGameFull, "GAME.CAS", "384"},
                                                 {"Ctl\x01Tab\t", "CTL.CAS", "145"},
                                                 {"Lost", "LOST.CAS", "999"}}));
  box.write("GAME.CAS", fixtures::game_image());
  // Same bytes as GAME.CAS, so both files must appear as roms of one game.
  box.write("copy.cas", fixtures::game_image());
  box.write("ctl.cas", fixtures::cas_image(1, 17, "\x91"));
  box.write("empty.cas", "");
  box.write("n\xC3\xA9w & co.cas", fixtures::cas_image(1, 17, "\x07"));
  if (!windows_program()) box.write("a<b\"c\x01.cas", fixtures::cas_image(1, 17, "\x08"));
}

// Games stand in the byte order of their first file: GAME.CAS, a<b, ctl, empty, n. copy.cas does
// not get a place of its own, as it joins the game of GAME.CAS. An image without a record takes
// its file name as game name and description.
std::string collection_games() {
  std::string games = "\t<game name=\"" + kGameXml +
                      "\">\n"
                      "\t\t<comment>raw CRC 384, catalogue line 1</comment>\n"
                      "\t\t<description>" +
                      kGameXml +
                      "</description>\n"
                      "\t\t<rom name=\"GAME.CAS\" " +
                      std::string(kGameRom) + "\t\t<rom name=\"copy.cas\" " +
                      std::string(kGameRom) + "\t</game>\n";
  // Must keep the same condition as make_collection, which writes this file natively only.
  if (!windows_program()) {
    games +=
        "\t<game name=\"a&lt;b&quot;c\\x01.cas\">\n"
        "\t\t<comment>unknown: raw CRC 8 is not in the catalogue</comment>\n"
        "\t\t<description>a&lt;b&quot;c\\x01.cas</description>\n"
        "\t\t<rom name=\"a&lt;b&quot;c\\x01.cas\" " +
        std::string(kOddRom) + "\t</game>\n";
  }
  // XML 1.0 cannot hold the character U+0001 even as a reference, so it appears as the four
  // visible characters \x01. The tab is written as &#x9; because a parser turns a bare tab in an
  // attribute into a space.
  games +=
      "\t<game name=\"Ctl\\x01Tab&#x9;\">\n"
      "\t\t<comment>raw CRC 145, catalogue line 4</comment>\n"
      "\t\t<description>Ctl\\x01Tab&#x9;</description>\n"
      "\t\t<rom name=\"ctl.cas\" " +
      std::string(kCtlRom) +
      "\t</game>\n"
      "\t<game name=\"empty.cas\">\n"
      "\t\t<comment>not-cas: the file is empty</comment>\n"
      "\t\t<description>empty.cas</description>\n"
      "\t\t<rom name=\"empty.cas\" " +
      std::string(kEmptyRom) +
      "\t</game>\n"
      "\t<game name=\"n\xC3\xA9w &amp; co.cas\">\n"
      "\t\t<comment>unknown: raw CRC 7 is not in the catalogue</comment>\n"
      "\t\t<description>n\xC3\xA9w &amp; co.cas</description>\n"
      "\t\t<rom name=\"n\xC3\xA9w &amp; co.cas\" " +
      std::string(kNewRom) + "\t</game>\n";
  return games;
}

const std::string kLostGame =
    "\t<game name=\"Lost\">\n"
    "\t\t<comment>missing: no image has the raw CRC of this record, so it has no rom (raw CRC 999, "
    "catalogue line 7)</comment>\n"
    "\t\t<description>Lost</description>\n"
    "\t</game>\n";

// The description is inserted as it stands, so callers pass it already escaped for XML.
std::string header(std::string_view description) {
  return std::string(kHead) + "\t\t<description>" + std::string(description) +
         "</description>\n"
         "\t\t<version>VERSION</version>\n"
         "\t\t<author>quernix-report</author>\n"
         "\t\t<comment>catalogue: quernixa.txt</comment>\n"
         "\t</header>\n";
}

TEST(ReportDat, TheCollectionAsADatafile) {
  Sandbox box;
  make_collection(box);
  const DatRun run = run_dat(box, {"--dat"});
  // With no path given, the description names the current folder as a dot.
  expect_datafile(run, header("CAS images of .") + collection_games() + "</datafile>\n");
  EXPECT_EQ(run.outcome.status, 1);  // unknown and broken images
  const Shell valid = validate(box, run.outcome.out);
  EXPECT_EQ(valid.status, 0) << valid.out;
}

TEST(ReportDat, MissingRecordsAsGamesWithoutARom) {
  Sandbox box;
  make_collection(box);
  const DatRun run = run_dat(box, {"--missing", "--dat", "."});
  // The missing record follows the games that have files. The validation below also shows that the
  // DTD accepts a game without a rom.
  expect_datafile(run,
                  header("CAS images of .") + collection_games() + kLostGame + "</datafile>\n");
  const Shell valid = validate(box, run.outcome.out);
  EXPECT_EQ(valid.status, 0) << valid.out;
}

TEST(ReportDat, ReadBackByAnXmlParser) {
  Sandbox box;
  make_collection(box);
  const DatRun run = run_dat(box, {"--dat", "--missing"});
  const std::vector<nlohmann::json> read = read_back(box, run.outcome.out);
  using J = nlohmann::json;
  const auto rom = [](std::string name, std::string_view attributes) {
    // The size and hashes as the attributes above give them.
    J values = J::array({name});
    // Takes the text between successive pairs of quotes. In kEmptyRom the first quote is at 5 and
    // its partner at 7, so one character from 6 gives "0"; the search resumes at 8. The result is
    // name, size, crc, md5, sha1, with the size kept as text because the parser returns attributes
    // as strings.
    for (std::size_t at = 0; (at = attributes.find('"', at)) != std::string_view::npos;) {
      const std::size_t end = attributes.find('"', at + 1);
      values.push_back(std::string(attributes.substr(at + 1, end - at - 1)));
      at = end + 1;
    }
    return values;
  };
  // J::array is spelled out because nlohmann's JSON can read a bare braced list of pairs that
  // start with a string as an object. The order matters: the header's array first, then the games
  // as they stand in the datafile.
  std::vector<J> expected = {
      J::array({"quernix-report", "CAS images of .", run.after, "quernix-report",
                "catalogue: quernixa.txt"}),
      J::array({kGameName, kGameName, J::array({"raw CRC 384, catalogue line 1"}),
                J::array({rom("GAME.CAS", kGameRom), rom("copy.cas", kGameRom)})})};
  if (!windows_program()) {
    expected.push_back(J::array({"a<b\"c\\x01.cas", "a<b\"c\\x01.cas",
                                 J::array({"unknown: raw CRC 8 is not in the catalogue"}),
                                 J::array({rom("a<b\"c\\x01.cas", kOddRom)})}));
  }
  // The tab comes back as a real tab, while \x01 stays four characters, since it is plain text to
  // the parser.
  expected.push_back(
      J::array({"Ctl\\x01Tab\t", "Ctl\\x01Tab\t", J::array({"raw CRC 145, catalogue line 4"}),
                J::array({rom("ctl.cas", kCtlRom)})}));
  expected.push_back(J::array({"empty.cas", "empty.cas", J::array({"not-cas: the file is empty"}),
                               J::array({rom("empty.cas", kEmptyRom)})}));
  expected.push_back(J::array({"n\xC3\xA9w & co.cas", "n\xC3\xA9w & co.cas",
                               J::array({"unknown: raw CRC 7 is not in the catalogue"}),
                               J::array({rom("n\xC3\xA9w & co.cas", kNewRom)})}));
  // The empty array stands for a game with no rom elements; a null here would not compare equal.
  expected.push_back(
      J::array({"Lost", "Lost",
                J::array({"missing: no image has the raw CRC of this record, so it has "
                          "no rom (raw CRC 999, catalogue line 7)"}),
                J::array()}));
  EXPECT_EQ(read, expected);
}

// Paths are joined by a comma and a space in the order given, and the ampersand is escaped in the
// description too. A path may be a folder or a single file, and the rom of GAME.CAS is named
// without the folder "a & b".
TEST(ReportDat, TheHeaderNamesEveryPath) {
  Sandbox box;
  box.write("quernixa.txt", fixtures::catalogue({{"Game", "GAME.CAS", "384"}}));
  box.make_directory("a & b");
  box.write("a & b/GAME.CAS", fixtures::game_image());
  box.write("one.cas", "");
  const DatRun run = run_dat(box, {"--dat", "a & b", "one.cas"});
  expect_datafile(run, header("CAS images of a &amp; b, one.cas") +
                           "\t<game name=\"Game\">\n"
                           "\t\t<comment>raw CRC 384, catalogue line 1</comment>\n"
                           "\t\t<description>Game</description>\n"
                           "\t\t<rom name=\"GAME.CAS\" " +
                           std::string(kGameRom) +
                           "\t</game>\n"
                           "\t<game name=\"one.cas\">\n"
                           "\t\t<comment>not-cas: the file is empty</comment>\n"
                           "\t\t<description>one.cas</description>\n"
                           "\t\t<rom name=\"one.cas\" " +
                           std::string(kEmptyRom) + "\t</game>\n</datafile>\n");
  const Shell valid = validate(box, run.outcome.out);
  EXPECT_EQ(valid.status, 0) << valid.out;
}

TEST(ReportDat, OneFormatAtATime) {
  Sandbox box;
  box.write("quernixa.txt", fixtures::catalogue({{"Game", "GAME.CAS", "384"}}));
  const Outcome outcome = run_report(box, {"--dat", "--json"});
  // Messages for people follow the system's line ends, unlike the datafile, whose expected text
  // has a bare \n on both systems.
  const std::string end = windows_program() ? "\r\n" : "\n";
  EXPECT_EQ(outcome.err,
            "quernix-report: --json: not with --dat (see quernix-report --help)" + end);
  // A refused command line gives 2, apart from the 1 that a finished report gives for unknown or
  // broken images, and prints nothing on standard output.
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.out, "");
}

}  // namespace
}  // namespace e2e
