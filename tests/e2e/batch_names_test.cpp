// Which names a DEL line may carry: a name that cannot be quoted safely, or that cmd would take
// for another file, gets its found report but no line; the Windows build names each file in
// the OEM code page that cmd reads the batch in.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "e2e/harness.h"
#include "support/fixtures.h"
#include "support/report_texts.h"

namespace e2e {
namespace {

const fixtures::Record kGame{"Game", "GAME.CAS", "384"};

// game_image() has the raw CRC 384; this one 512.
std::string other_image() { return fixtures::cas_image(2, 16, std::string(128, '\x04')); }
std::string game_lines(std::string_view name) {
  return std::string(name) + "\r\n2\r\n16\r\n" + fixtures::found(name, kGame);
}

struct NameCase {
  std::string name;
  std::string text;  // the file name (scan) or the typed text (query)
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

// Every one of these gets the report and no line. The file names all start with "g", so the
// scan pattern "g*" meets neither the catalogue nor the batch.
std::vector<NameCase> refused_names() {
  return {
      {"Star", "g*.cas"},          // a wildcard would delete every match
      {"QuestionMark", "g?.cas"},  // also what the ANSI functions put for a missing letter
      {"Backslash", "g\\.cas"},    // another folder
      {"Colon", "g:.cas"},         // another drive, or a stream of the file
      {"Less", "g<.cas"},          // cmd refuses < > | even within quotes
      {"Greater", "g>.cas"},       {"Bar", "g|.cas"},
      {"TrailingDot", "g.cas."},  // Windows drops it: the line would name g.cas
      {"TrailingBlank", "g.cas "}, {"TrailingDots", "g.."},
      {"Quote", "g\".cas"},  // ends the quoting early
      {"Tab", "g\t.cas"},          {"ControlByte", "g\x01.cas"},
      {"Bang", "g!.cas"},  // cmd with delayed expansion drops it: the line would name g.cas
  };
}

class RefusedName : public testing::TestWithParam<NameCase> {};

TEST_P(RefusedName, ScanReportsTheImageButWritesNoLine) {
  // Wine lists such a Linux name (mapped back to the same bytes) but cannot open it, so the
  // image is never identified there; real Windows folders cannot hold these names.
  if (windows_program()) GTEST_SKIP() << "Wine cannot open a file of this name";
  if (GetParam().text.find('/') != std::string::npos) {
    GTEST_SKIP() << "no file name can hold a slash";
  }
  Sandbox box;
  box.write("quernixa.txt", fixtures::catalogue({kGame}));
  box.write(GetParam().text, fixtures::game_image());
  const Outcome outcome = run(box, {"g*"}, "");
  EXPECT_EQ(outcome.out, game_lines(GetParam().text) + std::string(fixtures::kClosing));
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(box.read("torol.bat"), "");
}

TEST_P(RefusedName, QueryReportsTheTypedTextButWritesNoLine) {
  Sandbox box;
  const std::string& typed = GetParam().text;
  box.write("quernixa.txt", fixtures::catalogue({{"Game", "GAME.CAS", typed}}));
  const Outcome outcome = run(box, {}, typed + "\r\n\r\n");
  EXPECT_EQ(outcome.out, std::string(fixtures::kPrompt) +
                             fixtures::found(typed, "Game", "GAME.CAS", typed) + "ENTER" +
                             std::string(fixtures::kClosing));
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(box.read("torol.bat"), "");
}

std::vector<NameCase> refused_typed_only() {
  auto cases = refused_names();
  cases.push_back({"Slash", "g/.cas"});  // no file name can hold a slash
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedName, testing::ValuesIn(refused_typed_only()),
                         [](const auto& p) { return p.param.name; });

TEST(BatchNames, SafeNamesNextToRefusedOnesStillGetTheirLines) {
  if (windows_program()) GTEST_SKIP() << "Wine cannot open a file named with a wildcard";
  Sandbox box;
  box.write("quernixa.txt", fixtures::catalogue({kGame}));
  for (const std::string name : {"g1.cas", "g*.cas", "g%.cas", "g x.cas", "g.cas."}) {
    box.write(name, fixtures::game_image());
  }
  const Outcome outcome = run(box, {"g*"}, "");
  EXPECT_EQ(outcome.status, 0);
  const std::string batch = box.read("torol.bat");
  for (const std::string name : {"g1.cas", "g%.cas", "g x.cas"}) {
    EXPECT_NE(batch.find(fixtures::del_line(name)), std::string::npos) << name;
  }
  EXPECT_EQ(batch.size(), fixtures::del_line("g1.cas").size() +
                              fixtures::del_line("g%.cas").size() +
                              fixtures::del_line("g x.cas").size());
}

// Unlike the names above, a `!` is an ordinary letter of a Windows name: the image is checked
// and found on either platform, and still gets no line.
TEST(BatchNames, BangNameIsIdentifiedButGetsNoLine) {
  Sandbox box;
  box.write("quernixa.txt", fixtures::catalogue({kGame}));
  box.write("g!.cas", fixtures::game_image());
  const Outcome outcome = run(box, {"g*"}, "");
  EXPECT_EQ(outcome.out, game_lines("g!.cas") + std::string(fixtures::kClosing));
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(box.read("torol.bat"), "");
}

// The batch as cmd runs it with delayed expansion: every line deletes its own file and no
// other. Each identified name has a look-alike beside it (not identified) that a line read
// wrongly would delete instead: what delayed expansion leaves of "g!x.cas" ("gx.cas"), a
// percent sign read as a variable, a caret taken for an escape.
TEST(BatchNames, CmdWithDelayedExpansionDeletesExactlyTheIdentifiedImages) {
  if (!windows_program()) GTEST_SKIP() << "cmd is Windows's";
  const std::vector<std::string> identified = {"g%.cas",    "g%%x.cas", "g%1.cas",  "g x.cas",
                                               "g^x.cas",   "g&x.cas",  "g(x).cas", "g;,=x.cas",
                                               "g'`~x.cas", "g!x.cas",  "g!x!y.cas"};
  const std::vector<std::string> look_alikes = {"g.cas", "gx.cas", "gy.cas", "g1.cas", "g%x.cas"};
  Sandbox box;
  box.write("quernixa.txt", fixtures::catalogue({kGame}));
  for (const std::string& name : identified) box.write(name, fixtures::game_image());
  for (const std::string& name : look_alikes) box.write(name, other_image());
  const Outcome outcome = run(box, {"g*"}, "");
  ASSERT_EQ(outcome.status, 0);
  // The lines in any order: the listing's, which Wine sorts its own way.
  std::vector<std::string> lines;
  for (const std::string& name : identified) {
    if (name.find('!') == std::string::npos) lines.push_back(fixtures::del_line(name));
  }
  std::vector<std::string> written;
  const std::string batch = box.read("torol.bat");
  for (std::size_t at = 0, end = 0; at < batch.size(); at = end) {
    end = batch.find("\r\n", at);
    end = end == std::string::npos ? batch.size() : end + 2;
    written.push_back(batch.substr(at, end - at));
  }
  std::sort(lines.begin(), lines.end());
  std::sort(written.begin(), written.end());
  ASSERT_EQ(written, lines);
  ASSERT_EQ(run_windows_tool(box, {"cmd", "/v:on", "/c", "torol.bat", ">", "NUL"}), 0);
  for (const std::string& name : identified) {
    EXPECT_EQ(box.exists(name), name.find('!') != std::string::npos) << name;
  }
  for (const std::string& name : look_alikes) EXPECT_TRUE(box.exists(name)) << name;
}

TEST(BatchNames, EmptyTypedTextKeepsItsLine) {
  // `DEL ""` names no file: cmd deletes nothing with it.
  Sandbox box;
  box.write("quernixa.txt", fixtures::catalogue({{"Game", "GAME.CAS", ""}}));
  const Outcome outcome = run(box, {}, "\r\n");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(box.read("torol.bat"), "DEL \"\"\r\n");
}

TEST(BatchNames, AccentedNameIsItsBytesOnLinuxAndOemUnderWindows) {
  // On disk the name is UTF-8. Wine's default ANSI code page is 1252 (e-acute E9), its OEM one
  // 437 (e-acute 82).
  Sandbox box;
  box.write("quernixa.txt", fixtures::catalogue({kGame}));
  box.write("g\xC3\xA9.cas", fixtures::game_image());
  const Outcome outcome = run(box, {"g*"}, "");
  const std::string shown = windows_program() ? "g\xE9.cas" : "g\xC3\xA9.cas";
  EXPECT_EQ(outcome.out, game_lines(shown) + std::string(fixtures::kClosing));
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(box.read("torol.bat"),
            windows_program() ? "DEL \"g\x82.cas\"\r\n" : "DEL \"g\xC3\xA9.cas\"\r\n");
}

TEST(BatchNames, TypedAccentedTextIsItsBytesOnLinuxAndOemUnderWindows) {
  // Typed text that is not from a console is taken as it is, in the ANSI code page under
  // Windows: 1252 under Wine's default locale, whose thorn (FE) the OEM code page 437 lacks.
  struct Typed {
    std::string text, linux_batch, windows_batch;
  };
  for (const Typed& t : {Typed{"\xE9", "DEL \"\xE9\"\r\n", "DEL \"\x82\"\r\n"},
                         Typed{"\xFE", "DEL \"\xFE\"\r\n", ""}}) {
    Sandbox box;
    box.write("quernixa.txt", fixtures::catalogue({{"Game", "GAME.CAS", t.text}}));
    const Outcome outcome = run(box, {}, t.text + "\r\n");
    EXPECT_EQ(outcome.out, std::string(fixtures::kPrompt) +
                               fixtures::found(t.text, "Game", "GAME.CAS", t.text) + "ENTER" +
                               std::string(fixtures::kClosing));
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(box.read("torol.bat"), windows_program() ? t.windows_batch : t.linux_batch);
  }
}

TEST(BatchNames, CmdDeletesExactlyTheIdentifiedImagesInTheHungarianLocale) {
  if (!windows_program()) GTEST_SKIP() << "cmd and its code pages are Windows's";
  Sandbox box;
  const HungarianLocale hungarian(box);  // ANSI 1250, OEM 852
  if (hungarian.empty()) GTEST_SKIP() << hungarian.why();
  box.write("quernixa.txt", fixtures::catalogue({kGame}));
  box.write("\xC3\xA9.cas", fixtures::game_image());  // e-acute: 1250 E9, 852 82; identified
  box.write("\xC3\x9A.cas", other_image());           // U-acute: 1250 DA, 852 E9; not identified
  box.write("\xE2\x82\xAC.cas", fixtures::game_image());  // the euro sign: 1250 80, not in 852
  const Outcome outcome = run(box, {"*.cas"}, "");
  // Listed in the order of their capital letters: E-acute, U-acute, the euro sign.
  EXPECT_EQ(outcome.out, game_lines("\xE9.cas") + "\xDA.cas\r\n2\r\n16\r\n" +
                             fixtures::not_found("\xDA.cas", 512) + game_lines("\x80.cas") +
                             std::string(fixtures::kClosing));
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(box.read("torol.bat"), "DEL \"\x82.cas\"\r\n");
  ASSERT_EQ(run_windows_tool(box, {"cmd", "/c", "call", "torol.bat", ">", "NUL"}), 0);
  EXPECT_FALSE(box.exists("\xC3\xA9.cas"));
  EXPECT_TRUE(box.exists("\xC3\x9A.cas"));
  EXPECT_TRUE(box.exists("\xE2\x82\xAC.cas"));
}

}  // namespace
}  // namespace e2e
