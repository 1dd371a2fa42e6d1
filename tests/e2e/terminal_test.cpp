// Output to a terminal: in a UTF-8 locale the program's own texts are shown in UTF-8, and the
// catalogue's names decoded from code page 1250 by the rule that keeps a terminal from being
// steered; everything else as its bytes are. A fatal stop is also told in words on a terminal's
// standard error (those cases: fatal_test.cpp). Anywhere else the bytes are those of every other
// run.
#include <gtest/gtest.h>

#include "e2e/harness.h"
#include "support/fixtures.h"
#include "support/report_texts.h"

namespace e2e {
namespace {

// Full name in code page 1250 (Játék Ő), shown as code page 852 or as UTF-8.
const fixtures::Record kGame{"J\xE1t\xE9k \xD5", "G\xC1ME.CAS", "384"};
constexpr std::string_view kGame852 = "J\xA0t\x82k \x8A";
constexpr std::string_view kGameUtf8 = "J\xC3\xA1t\xC3\xA9k \xC5\x90";
constexpr std::string_view kGameFileUtf8 = "G\xC3\x81ME.CAS";

// A UTF-8 file name, shown as it is: never converted a second time.
const std::string kUtf8Name = "\xC5\x90Z.CAS";

std::string utf8_not_found(std::string_view name, std::int64_t fcrc) {
  return "!!! Ez a program (" + std::string(name) + ") (" + std::to_string(fcrc) +
         ") m\xC3\xA9g nem szerepel az adatb\xC3\xA1zisban!\r\n";
}

struct ShownCase {
  std::string name;
  std::optional<std::string> locale;
  Output stdout_to;
  bool utf8;  // shown in UTF-8, or in the bytes of every other run
};

void PrintTo(const ShownCase& c, std::ostream* os) { *os << c.name; }

class Shown : public testing::TestWithParam<ShownCase> {
 protected:
  void SetUp() override {
    if (windows_program()) GTEST_SKIP() << "a Windows program writes its bytes as they are";
    box.write("quernixa.txt", fixtures::catalogue({kGame}));
  }

  RunOptions options() const {
    RunOptions o;
    o.locale = GetParam().locale;
    o.stdout_to = GetParam().stdout_to;
    return o;
  }
  std::string full() const { return std::string(GetParam().utf8 ? kGameUtf8 : kGame852); }
  std::string file() const { return GetParam().utf8 ? std::string(kGameFileUtf8) : kGame.file; }
  std::string not_found_line(std::string_view name, std::int64_t fcrc) const {
    return GetParam().utf8 ? utf8_not_found(name, fcrc) : fixtures::not_found(name, fcrc);
  }

  Sandbox box;
};

TEST_P(Shown, ScanMessagesAndReports) {
  box.write("GAME.CAS", fixtures::game_image());
  box.write(kUtf8Name, fixtures::cas_image(1, 17, "\x08"));
  box.write("TEXT.CAS", "not a cassette");
  box.write("EMPTY.CAS", fixtures::cas_image(0, 0, ""));
  box.make_directory("DIR.CAS");
  const Outcome outcome =
      run(box, {"GAME.CAS", kUtf8Name, "TEXT.CAS", "EMPTY.CAS", "DIR.CAS"}, "", options());
  const std::string expected = "GAME.CAS\r\n2\r\n16\r\n" +
                               fixtures::found("GAME.CAS", full(), file(), kGame.crc) + kUtf8Name +
                               "\r\n1\r\n17\r\n" + not_found_line(kUtf8Name, 8) + "TEXT.CAS\r\n" +
                               fixtures::not_cas("TEXT.CAS") + "EMPTY.CAS\r\n0\r\n0\r\n" +
                               fixtures::bad_header("EMPTY.CAS") + "DIR.CAS\r\n" +
                               fixtures::open_error("DIR.CAS") + std::string(fixtures::kClosing);
  EXPECT_EQ(outcome.out, expected);
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(box.read("torol.bat"), fixtures::del_line("GAME.CAS"));
}

// The prompt and ENTER are the program's own; the typed text is shown as it was typed.
TEST_P(Shown, QueryPromptAndTypedText) {
  const std::string typed = "\xA0\x82 \xC3\xA9";
  const Outcome unknown = run(box, {}, typed + "\r\n\r\n", options());
  EXPECT_EQ(unknown.out, std::string(fixtures::kPrompt) + not_found_line(typed, 0) + "ENTER" +
                             std::string(fixtures::kClosing));
  const Outcome known = run(box, {}, "384\r\n\r\n", options());
  EXPECT_EQ(known.out, std::string(fixtures::kPrompt) +
                           fixtures::found("384", full(), file(), kGame.crc) + "ENTER" +
                           std::string(fixtures::kClosing));
  EXPECT_EQ(known.status, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Shown,
    testing::Values(ShownCase{"Utf8Terminal", "C.UTF-8", Output::Terminal, true},
                    ShownCase{"NonUtf8Terminal", "C", Output::Terminal, false},
                    ShownCase{"Utf8LocaleToAFile", "C.UTF-8", Output::File, false},
                    ShownCase{"NoLocaleToAFile", std::nullopt, Output::File, false}),
    [](const auto& p) { return p.param.name; });

// A record's names hold letters of code page 1250 beyond the Hungarian ones, and bytes that
// would steer a terminal: a UTF-8 terminal gets the characters they stand for, the steering
// written out; a file gets the bytes of every other run, the full name through WIN2DOS alone.
TEST(ShownCatalogue, TheFoundReportsNamesOnAUtf8Terminal) {
  if (windows_program()) GTEST_SKIP() << "a Windows program writes its bytes as they are";
  // "Šťastný \x1b[2K Ő" and "ŁÓDŹ\x1b[1G\x7f.CAS" in code page 1250.
  const fixtures::Record forged{
      "\x8A\x9D"
      "astn\xFD \x1B[2K \xD5",
      "\xA3\xD3"
      "D\x8F\x1B[1G\x7F.CAS",
      "384"};
  Sandbox box;
  box.write("quernixa.txt", fixtures::catalogue({forged}));
  box.write("GAME.CAS", fixtures::game_image());
  RunOptions terminal;
  terminal.locale = "C.UTF-8";
  terminal.stdout_to = Output::Terminal;
  const Outcome shown = run(box, {"GAME.CAS"}, "", terminal);
  EXPECT_EQ(shown.out, "GAME.CAS\r\n2\r\n16\r\n" +
                           fixtures::found("GAME.CAS",
                                           "\xC5\xA0\xC5\xA5"
                                           "astn\xC3\xBD \\x1b[2K \xC5\x90",
                                           "\xC5\x81\xC3\x93"
                                           "D\xC5\xB9\\x1b[1G\\x7f.CAS",
                                           "384") +
                           std::string(fixtures::kClosing));
  EXPECT_EQ(shown.status, 0);
  RunOptions file;
  file.locale = "C.UTF-8";
  const Outcome written = run(box, {"GAME.CAS"}, "", file);
  EXPECT_EQ(written.out, "GAME.CAS\r\n2\r\n16\r\n" +
                             fixtures::found("GAME.CAS",
                                             "\x8A\x9D"
                                             "astn\xFD \x1B[2K \x8A",
                                             forged.file, "384") +
                             std::string(fixtures::kClosing));
  EXPECT_EQ(box.read("torol.bat"), fixtures::del_line("GAME.CAS"));
}

// Without a stop nothing is told in words.
TEST(StopInWordsNot, WithoutAStopStandardErrorStaysEmpty) {
  if (windows_program()) GTEST_SKIP() << "the terminal runs are Linux ones";
  Sandbox box;
  box.write("quernixa.txt", fixtures::catalogue({kGame}));
  RunOptions options;
  options.stderr_to = Output::Terminal;
  const Outcome outcome = run(box, {"*.CAS"}, "", options);
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 0);
}

// An identified name that gets no DEL line is said on a terminal's standard error, so that no
// one takes the report for a removal to come; elsewhere standard error stays empty.
TEST(NoDelLine, IsSaidOnATerminalOnly) {
  if (windows_program()) GTEST_SKIP() << "the terminal runs are Linux ones";
  Sandbox box;
  box.write("quernixa.txt", fixtures::catalogue({kGame, {"Pont", "PONT.CAS", "384."}}));
  box.write("TRAIL.", fixtures::game_image());
  box.write("GAME.CAS", fixtures::game_image());
  const auto said = [](std::string_view name) {
    return "quernix: " + std::string(name) +
           ": found, but given no DEL line: the name could name another file\r\n";
  };
  for (const bool terminal : {true, false}) {
    SCOPED_TRACE(terminal ? "on a terminal" : "to a file");
    RunOptions options;
    options.stderr_to = terminal ? Output::Terminal : Output::File;
    const Outcome scan = run(box, {"TRAIL.", "GAME.CAS"}, "", options);
    EXPECT_EQ(scan.out, "TRAIL.\r\n2\r\n16\r\n" +
                            fixtures::found("TRAIL.", kGame852, kGame.file, kGame.crc) +
                            "GAME.CAS\r\n2\r\n16\r\n" +
                            fixtures::found("GAME.CAS", kGame852, kGame.file, kGame.crc) +
                            std::string(fixtures::kClosing));
    EXPECT_EQ(scan.err, terminal ? said("TRAIL.") : "");
    EXPECT_EQ(scan.status, 0);
    EXPECT_EQ(box.read("torol.bat"), fixtures::del_line("GAME.CAS"));
    const Outcome query = run(box, {}, "384.\r\n\r\n", options);
    EXPECT_EQ(query.out, std::string(fixtures::kPrompt) +
                             fixtures::found("384.", "Pont", "PONT.CAS", "384.") + "ENTER" +
                             std::string(fixtures::kClosing));
    EXPECT_EQ(query.err, terminal ? said("384.") : "");
    EXPECT_EQ(box.read("torol.bat"), "");
  }
}

}  // namespace
}  // namespace e2e
