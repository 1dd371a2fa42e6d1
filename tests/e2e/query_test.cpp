// Query mode: no argument, one typed raw CRC looked up in the catalogue.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>

#include "e2e/harness.h"
#include "support/fixtures.h"
#include "support/report_texts.h"

namespace e2e {
namespace {

// Starts the program without a pattern, feeds its standard input and compares the report, the exit
// status and mostly torol.bat. A run goes from the prompt through one typed line and the search of
// quernixa.txt to the result, the ENTER prompt and the closing text. Lookups that differ only in
// their data are rows of query_cases, run by one parameterised test. The QueryFrame tests take
// what a row cannot express, such as a leftover batch, a catalogue that appears late or comes from
// a pipe, and a memory limit.
const fixtures::Record kAlpha{"Alfa", "ALFA.CAS", "1111"};
const fixtures::Record kBeta{"Beta", "BETA.CAS", "2222"};
const fixtures::Record kGamma{"Gamma", "GAMMA.CAS", "3333"};

struct QueryCase {
  std::string name;
  // An empty string is not the same as none: it writes a file without lines, in which an empty
  // typed line is still found.
  std::optional<std::string> catalogue;  // quernixa.txt, or none
  std::string input;                     // standard input
  std::string lookup;                    // the report of the lookup, between the prompts
  std::string batch;                     // torol.bat afterwards
};

void PrintTo(const QueryCase& c, std::ostream* os) { *os << c.name; }

// The batch line names the typed text, not the record's file name: a hit on 1111 expects a line
// for 1111, not for ALFA.CAS.
std::string found_batch(const std::string& typed) { return fixtures::del_line(typed); }

// Several reads of the catalogue: past the first, "4321" stands as a full name, and then as
// the raw CRC of kFar.
const fixtures::Record kFar{"T\xE1vol", "TAVOL.CAS", "4321"};
std::string far_catalogue() {
  std::vector<fixtures::Record> records;
  for (std::size_t i = 0; i < 2000; ++i) records.push_back(fixtures::numbered_record(i, "7"));
  records.insert(records.begin() + 1500, {"4321", "DECOY.CAS", "1"});
  records.push_back(kFar);
  return fixtures::catalogue(records);
}

// A record matches when its third line equals the typed text byte for byte, so "01111", "+1111"
// and "1111 " are all different from "1111". Of equal CRCs the first record wins. CR LF, LF and a
// lone CR each end one line: in MixedLineEnds "3333" is the ninth line, and counting a CR LF twice
// would shift it out of the CRC's place. Ctrl-Z ends the catalogue as well as the typed line.
std::vector<QueryCase> query_cases() {
  // Three records with different CRCs, for the rows where only the position or the typed text
  // matters.
  const std::string abc = fixtures::catalogue({kAlpha, kBeta, kGamma});
  // Lines missing at the end of a record count as empty. "Delta" alone after a whole record is
  // therefore found by an empty text, and so is the empty line after the last record, but a
  // catalogue that stops right after its last record offers nothing to match. In the byte order
  // mark row the literal is split because "\xBF" followed by "A" would be read as one longer hex
  // escape; the row with a NUL gives its length because the string would otherwise end at the NUL.
  return {
      {"FirstRecord", abc, "1111\r\n\r\n", fixtures::found("1111", kAlpha), found_batch("1111")},
      {"MiddleRecord", abc, "2222\n\n", fixtures::found("2222", kBeta), found_batch("2222")},
      {"LastRecordWithLineEnd", abc, "3333\r\n", fixtures::found("3333", kGamma),
       found_batch("3333")},
      {"LastRecordWithoutLineEnd", "Alfa\r\nALFA.CAS\r\n1111\r\nGamma\r\nGAMMA.CAS\r\n3333",
       "3333\r\n", fixtures::found("3333", kGamma), found_batch("3333")},
      {"NotFoundShowsTypedTextAndZero", abc, "4444\r\n", fixtures::not_found("4444", 0), ""},
      {"FoundPastTheFirstReadsAfterTheTextInAFullName", far_catalogue(), "4321\r\n",
       fixtures::found("4321", "T\xA0vol", "TAVOL.CAS", "4321"), found_batch("4321")},
      {"FirstOfTwoEqualCrcs", fixtures::catalogue({kAlpha, {"Masik", "MASIK.CAS", "1111"}}),
       "1111\r\n", fixtures::found("1111", kAlpha), found_batch("1111")},
      {"CrcOnlyInFullNameLine", fixtures::catalogue({{"5555", "X.CAS", "1"}}), "5555\r\n",
       fixtures::not_found("5555", 0), ""},
      {"CrcOnlyInFileNameLine", fixtures::catalogue({{"X", "5555", "1"}}), "5555\r\n",
       fixtures::not_found("5555", 0), ""},
      {"LeadingZeroDiffers", fixtures::catalogue({{"X", "X.CAS", "01111"}}), "1111\r\n",
       fixtures::not_found("1111", 0), ""},
      {"SignDiffers", fixtures::catalogue({{"X", "X.CAS", "+1111"}}), "1111\r\n",
       fixtures::not_found("1111", 0), ""},
      {"TrailingBlankDiffers", fixtures::catalogue({{"X", "X.CAS", "1111 "}}), "1111\r\n",
       fixtures::not_found("1111", 0), ""},
      {"TabDiffers", fixtures::catalogue({{"X", "X.CAS", "\t1111"}}), "1111\r\n",
       fixtures::not_found("1111", 0), ""},
      {"MixedLineEnds", "Alfa\nALFA.CAS\r1111\r\nBeta\rBETA.CAS\n2222\rGamma\r\nGAMMA.CAS\r3333",
       "3333\r\n", fixtures::found("3333", kGamma), found_batch("3333")},
      {"LoneCrAtTheEndOfTheLastLine", "Alfa\rALFA.CAS\r1111\r", "1111\r\n",
       fixtures::found("1111", kAlpha), found_batch("1111")},
      {"EmptyLineAfterLastRecordMatchesEmptyText", abc + "\r\n", "\r\n",
       fixtures::found("", "", "", ""), found_batch("")},
      {"EmptyLineAfterLastRecordNoMatch", abc + "\r\n", "9\r\n", fixtures::not_found("9", 0), ""},
      {"EmptyCatalogueMatchesEmptyText", "", "\r\n", fixtures::found("", "", "", ""),
       found_batch("")},
      {"EmptyCatalogueNoMatch", "", "1111\r\n", fixtures::not_found("1111", 0), ""},
      {"EmptyTextMatchesMissingLinesAtTheEnd", fixtures::catalogue({kAlpha}) + "Delta\r\n", "",
       fixtures::found("", "Delta", "", ""), found_batch("")},
      {"EmptyTextFirstEmptyThirdLine",
       fixtures::catalogue({kAlpha, {"Ures", "URES.CAS", ""}, kBeta}), "\r\n",
       fixtures::found("", "Ures", "URES.CAS", ""), found_batch("")},
      {"CtrlZHidesTheRecordsAfterIt",
       fixtures::catalogue({kAlpha}) + "\x1A" + fixtures::catalogue({kBeta}), "2222\r\n",
       fixtures::not_found("2222", 0), ""},
      {"CtrlZCutsARecord", "Alfa\r\nALFA\x1A.CAS\r\n1111\r\n", "\r\n",
       fixtures::found("", "Alfa", "ALFA", ""), found_batch("")},
      {"CtrlZBeforeTheEndStillFindsEarlierRecords", fixtures::catalogue({kAlpha}) + "\x1Ajunk",
       "1111\r\n", fixtures::found("1111", kAlpha), found_batch("1111")},
      {"ByteOrderMarkBelongsToTheFullName", "\xEF\xBB\xBF" + abc, "1111\r\n",
       fixtures::found("1111",
                       "\xEF\xBB\xBF"
                       "Alfa",
                       "ALFA.CAS", "1111"),
       found_batch("1111")},
      {"ControlBytesBelongToTheLines",
       fixtures::catalogue({{"A\tB\x01", std::string("X\0Y", 3), "7"}}), "7\r\n",
       fixtures::found("7", "A\tB\x01", std::string("X\0Y", 3), "7"), found_batch("7")},
      {"LongLinesAreReadWhole",
       fixtures::catalogue({{std::string(200000, 'n'), std::string(70000, 'f'), "8"}}), "8\r\n",
       fixtures::found("8", std::string(200000, 'n'), std::string(70000, 'f'), "8"),
       found_batch("8")},
      // Found with its blanks; a trailing blank keeps it out of the batch, as Windows would
      // drop it from the name.
      {"BlanksOfTheTypedLineAreKept", fixtures::catalogue({{"X", "X.CAS", " 12 "}}), " 12 \r\n",
       fixtures::found(" 12 ", "X", "X.CAS", " 12 "), ""},
      {"LeadingAndInnerBlanksReachTheBatch", fixtures::catalogue({{"X", "X.CAS", " 1 2"}}),
       " 1 2\r\n", fixtures::found(" 1 2", "X", "X.CAS", " 1 2"), found_batch(" 1 2")},
      {"TypedLineEndedByLoneCr", abc, "2222\r", fixtures::found("2222", kBeta),
       found_batch("2222")},
      {"TypedLineCutByCtrlZ", abc, "2222\x1A\r\n", fixtures::found("2222", kBeta),
       found_batch("2222")},
      {"NoInputAtAll", abc, "", fixtures::not_found("", 0), ""},
      {"PercentAndBlanksInTheBatchLine", fixtures::catalogue({{"X", "X.CAS", "a %1 b%%"}}),
       "a %1 b%%\r\n", fixtures::found("a %1 b%%", "X", "X.CAS", "a %1 b%%"),
       "DEL \"a %%1 b%%%%\"\r\n"},
      // A quote would end the batch line's quoting and run the rest as commands.
      {"QuoteGetsTheReportButNoBatchLine", fixtures::catalogue({{"X", "X.CAS", "1\" & echo x"}}),
       "1\" & echo x\r\n", fixtures::found("1\" & echo x", "X", "X.CAS", "1\" & echo x"), ""},
      {"FullNameShownInTheConsoleCodePage",
       fixtures::catalogue(
           {{"\xC1rv\xEDzt\xFBr\xF5 t\xFCk\xF6rf\xFAr\xF3g\xE9p", "ARVIZ.CAS", "42"}}),
       "42\r\n",
       fixtures::found("42", "\xB5rv\xA1zt\xFBr\x8B t\x81k\x94rf\xA3r\xA2g\x82p", "ARVIZ.CAS",
                       "42"),
       found_batch("42")},
  };
}

class Query : public testing::TestWithParam<QueryCase> {};

TEST_P(Query, WritesTheLookupBetweenThePromptsAndTheBatchLine) {
  const QueryCase& c = GetParam();
  Sandbox box;
  if (c.catalogue) box.write("quernixa.txt", *c.catalogue);
  const Outcome outcome = run(box, {}, c.input);
  // Output is compared whole, so a stray byte between the prompts fails as surely as a wrong
  // record.
  EXPECT_EQ(outcome.out,
            std::string(fixtures::kPrompt) + c.lookup + "ENTER" + std::string(fixtures::kClosing));
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(box.read("torol.bat"), c.batch);
}

INSTANTIATE_TEST_SUITE_P(Cases, Query, testing::ValuesIn(query_cases()),
                         [](const auto& p) { return p.param.name; });

TEST(QueryFrame, TruncatesAnExistingBatch) {
  Sandbox box;
  box.write("quernixa.txt", fixtures::catalogue({kAlpha}));
  box.write("torol.bat", "DEL \"OLD.CAS\"\r\nDEL \"OTHER.CAS\"\r\n");
  // The lookup must miss: no line is then written, and only truncation can empty the file. Old DEL
  // lines left in place would be run with the next batch.
  const Outcome outcome = run(box, {}, "9\r\n");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(box.read("torol.bat"), "");
}

TEST(QueryFrame, TheCatalogueIsOnlyLookedForAtTheLookup) {
  Sandbox box;  // no catalogue until the prompt has been written
  // The program has to be held between its prompt and the answer, so it is driven step by step
  // instead of through run().
  Running program(box, {});
  // Without this wait the catalogue could be in place before the program got as far as the prompt,
  // and the test would show nothing about when it is opened.
  ASSERT_TRUE(program.wait_for_output(fixtures::kPrompt));
  box.write("quernixa.txt", fixtures::catalogue({kAlpha}));
  program.send("1111\r\n");
  const Outcome outcome = program.finish();
  EXPECT_EQ(outcome.out, std::string(fixtures::kPrompt) + fixtures::found("1111", kAlpha) +
                             "ENTER" + std::string(fixtures::kClosing));
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(box.read("torol.bat"), fixtures::del_line("1111"));
}

// A pipe can be read only once, so its lookup counts the lines as it goes.
TEST(QueryFrame, CatalogueInAPipeIsSearchedInOneReading) {
  if (windows_program()) GTEST_SKIP() << "a Windows folder holds no FIFO";
  Sandbox box;
  box.make_fifo("quernixa.txt");
  const std::string path = (box.work() / "quernixa.txt").string();
  const std::string text = far_catalogue();
  // A reader that holds the pipe, and with it the bytes once their writer has closed it.
  const int holder = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(holder, 0);
  // A non-blocking open for writing fails while a FIFO has no reader, so the holder has to be
  // opened first.
  const int writer = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  // The whole text is written before the program starts, with nobody reading yet, so the pipe must
  // have room for all of it; a non-blocking write would otherwise be cut short. The call returns
  // the real capacity, which may be rounded up, hence the comparison with "at least".
  ASSERT_GE(::fcntl(writer, F_SETPIPE_SZ, static_cast<int>(text.size())),
            static_cast<int>(text.size()));
  ASSERT_EQ(::write(writer, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  ::close(writer);
  // By now the writer is closed, so the program meets the end of the catalogue after the last byte
  // instead of waiting for more. The holder stays open until the run is over and takes no bytes
  // itself.
  const Outcome outcome = run(box, {}, "4321\r\n");
  ::close(holder);
  EXPECT_EQ(outcome.out, std::string(fixtures::kPrompt) +
                             fixtures::found("4321", "T\xA0vol", "TAVOL.CAS", "4321") + "ENTER" +
                             std::string(fixtures::kClosing));
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(box.read("torol.bat"), fixtures::del_line("4321"));
}

// A lookup that finds nothing holds no line: one longer than the program's address space is
// passed over.
TEST(QueryFrame, ALineLongerThanTheAddressSpaceIsPassedOver) {
  if (windows_program()) GTEST_SKIP() << "the address-space limit is set through Linux";
  if (kSanitized) GTEST_SKIP() << "a sanitized program reserves more address space than the limit";
  Sandbox box;
  // The full name of the middle record is 96 MiB long and the program may use 64 MiB of address
  // space, so holding that line whole is impossible. 4444 is in no record, which makes the search
  // go through the long line and on to the end.
  box.write("quernixa.txt",
            fixtures::catalogue({kAlpha, {std::string(96u << 20, 'x'), "X.CAS", "7"}, kBeta}));
  const Outcome outcome = run(box, {}, "4444\r\n", {.address_space = 64ull << 20});
  EXPECT_EQ(outcome.out, std::string(fixtures::kPrompt) + fixtures::not_found("4444", 0) + "ENTER" +
                             std::string(fixtures::kClosing));
  EXPECT_EQ(outcome.status, 0);
}

TEST(QueryFrame, TheWaitForEnterReturnsAtTheEndOfInput) {
  Sandbox box;
  box.write("quernixa.txt", fixtures::catalogue({kAlpha}));
  Running program(box, {});
  // Only the answer to the prompt is given here, and no line for ENTER. The run must still finish
  // with the closing text and status 0 once its input ends.
  ASSERT_TRUE(answer_query(program, "1111\n"));
  const Outcome outcome = program.finish();
  EXPECT_EQ(outcome.out, std::string(fixtures::kPrompt) + fixtures::found("1111", kAlpha) +
                             "ENTER" + std::string(fixtures::kClosing));
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(box.read("torol.bat"), fixtures::del_line("1111"));
}

}  // namespace
}  // namespace e2e
