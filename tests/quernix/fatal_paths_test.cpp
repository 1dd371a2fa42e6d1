// Every way a run stops, driven through the in-memory system: the exit status, the report, the
// write statements that reached standard output before the stop, and what the batch holds.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <tuple>

#include "quernix/quernix.h"
#include "support/fixtures.h"
#include "support/memory_system.h"
#include "support/report_texts.h"

namespace {

using fixtures::cas_image;
using fixtures::catalogue;
using fixtures::del_line;
using fixtures::report_number;
using testing_support::MemorySystem;

// Write statements, part after part.
std::vector<std::string> statements(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const std::vector<std::string>& part : parts) {
    all.insert(all.end(), part.begin(), part.end());
  }
  return all;
}

// The four statements that report `name` found as the catalogue's record Alfa.
std::vector<std::string> found_alfa(const std::string& name) {
  return fixtures::found_statements(name, "Alfa", "ALFA.CAS", "7");
}

// The statements of a query-mode run that finds the typed "7": the prompt, the found report,
// the wait for ENTER and the two closing lines.
const std::vector<std::string> kQuery = statements({{std::string(fixtures::kPrompt)},
                                                    found_alfa("7"),
                                                    {std::string(fixtures::kEnter)},
                                                    fixtures::closing_statements()});

// The first `count` of them.
std::vector<std::string> query_until(std::size_t count) {
  return {kQuery.begin(), kQuery.begin() + static_cast<std::ptrdiff_t>(count)};
}

// What the report on a terminal says after its empty line.
std::string in_words(std::string_view subject, int number) {
  std::string cause;
  switch (number) {
    case 2:
      cause = "no such file";
      break;
    case 4:
      cause = "too many open files";
      break;
    case 5:
      cause = "access denied (read-only, a directory, or held by another program)";
      break;
    case 6:
      cause = "not open (the program was started without it)";
      break;
    case 100:
      cause = "shorter than its header declares";
      break;
    case 101:
      cause = "cannot be written (disk full, or nothing reads it any more)";
      break;
    default:
      ADD_FAILURE() << "no words for " << number;
  }
  return "quernix: " + std::string(subject) + ": " + cause + "\r\n";
}

struct PathCase {
  std::string name;
  std::vector<std::string> args;             // none: query mode, where "7" is typed
  std::function<void(MemorySystem&)> fault;  // what goes wrong
  int number;                                // the stop's number and the exit status
  std::string subject;                       // what the report in words names
  std::vector<std::string> writes;           // the statements that reach standard output
  std::string partial;                       // the bytes of the failing statement that do
  std::optional<std::string> batch;          // torol.bat afterwards; none when not made
};

void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

const std::string kDel7 = del_line("7");

// A failing write of standard output: the `at`th statement, of which `partial` gets through.
std::function<void(MemorySystem&)> output_fails(int at, std::string_view partial = {}) {
  return [at, partial](MemorySystem& system) {
    system.output_file().fail_at = at;
    system.output_file().fail_keeps = partial.size();
  };
}

std::function<void(MemorySystem&)> refused(std::string name, platform::IoResult number) {
  return [name, number](MemorySystem& system) { system.refused_opens[name] = number; };
}

std::function<void(MemorySystem&)> search_fails(std::size_t after, std::uint16_t number) {
  return [after, number](MemorySystem& system) {
    system.search_failure = std::make_pair(after, number);
  };
}

void no_catalogue(MemorySystem& system) { system.files.erase("quernixa.txt"); }

std::vector<PathCase> path_cases() {
  const std::vector<std::string> scan_a =
      statements({{"A.CAS\r\n", "1\r\n", "17\r\n"}, found_alfa("A.CAS")});
  const std::vector<std::string> scan_a_then_short =
      statements({scan_a, {"SHORT.CAS\r\n", "5\r\n"}});
  return {
      {"MissingCatalogue", {}, no_catalogue, 2, "quernixa.txt", query_until(1), "", ""},
      {"MissingCatalogueInAScan",
       {"A.CAS"},
       no_catalogue,
       2,
       "quernixa.txt",
       {"A.CAS\r\n", "1\r\n", "17\r\n"},
       "",
       ""},
      {"BatchOpenRefused", {}, refused("torol.bat", 5), 5, "torol.bat", {}, "", std::nullopt},
      {"BatchOpenRefusedInAScan",
       {"*.CAS"},
       refused("torol.bat", 5),
       5,
       "torol.bat",
       {},
       "",
       std::nullopt},
      {"CatalogueOpenRefused",
       {},
       refused("quernixa.txt", 5),
       5,
       "quernixa.txt",
       query_until(1),
       "",
       ""},
      {"OutputFailsAtThePrompt", {}, output_fails(1), 101, "standard output", {}, "", ""},
      {"OutputFailsInTheFoundReport",
       {},
       output_fails(3, " A ke"),
       101,
       "standard output",
       query_until(2),
       " A ke",
       ""},
      {"OutputFailsAtEnter",
       {},
       output_fails(6),
       101,
       "standard output",
       query_until(5),
       "",
       kDel7},
      {"OutputFailsAtTheClosingStatement",
       {},
       output_fails(8, "QUERNIX"),
       101,
       "standard output",
       query_until(7),
       "QUERNIX",
       kDel7},
      {"OutputFailsAtTheClosingLinesOfAScan",
       {"*.CAS"},
       output_fails(8),
       101,
       "standard output",
       scan_a,
       "",
       del_line("A.CAS")},
      {"ShortImageMidScan",
       {"*.CAS"},
       [](MemorySystem& system) { system.files["SHORT.CAS"] = std::string("\x11\x00\x05", 3); },
       100,
       "SHORT.CAS",
       scan_a_then_short,
       "",
       del_line("A.CAS")},
      // A folder that cannot be searched is no empty one.
      {"SearchStartFails", {"*.CAS"}, search_fails(0, 5), 5, "*.CAS", {}, "", ""},
      {"SearchFailsAfterACandidate",
       {"*.CAS"},
       search_fails(1, 4),
       4,
       "*.CAS",
       scan_a,
       "",
       del_line("A.CAS")},
      {"StandardInputUnreadable",
       {},
       [](MemorySystem& system) { system.input_error = 6; },
       6,
       "standard input",
       query_until(1),
       "",
       ""},
  };
}

class FatalPath : public testing::TestWithParam<PathCase> {};

TEST_P(FatalPath, StopsWithTheReportAndKeepsWhatWentBefore) {
  const PathCase& c = GetParam();
  for (const bool terminal : {false, true}) {
    SCOPED_TRACE(terminal ? "standard error on a terminal" : "standard error elsewhere");
    MemorySystem system;
    system.args = c.args;
    system.files["quernixa.txt"] = catalogue({{"Alfa", "ALFA.CAS", "7"}});
    system.files["A.CAS"] = cas_image(1, 17, "\x07");
    system.input = "7\r\n\r\n";
    system.error_terminal = terminal;
    c.fault(system);
    EXPECT_EQ(quernix::Quernix(system).RUN(), c.number);
    const std::size_t end = system.error.find("\r\n\r\n");
    ASSERT_NE(end, std::string::npos) << system.error;
    EXPECT_EQ(report_number(system.error.substr(0, end + 4)), c.number) << system.error;
    EXPECT_EQ(system.error.substr(end + 4), terminal ? in_words(c.subject, c.number) : "");
    EXPECT_EQ(system.output_writes(), c.writes);
    std::string output;
    for (const std::string& statement : c.writes) output += statement;
    EXPECT_EQ(system.output(), output + c.partial);
    if (c.batch) {
      EXPECT_EQ(system.created("torol.bat"), *c.batch);
    } else {
      EXPECT_TRUE(system.written_names().empty());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, FatalPath, testing::ValuesIn(path_cases()),
                         [](const auto& p) { return p.param.name; });

// Images IMAGE10.CAS and on, each found: seven statements each (the name, BLKNUM, BLKMAR and
// the found report), then a DEL line of 19 bytes, 13 of them to a load of the batch's buffer.
std::vector<std::string> add_found_images(MemorySystem& system, int count) {
  std::vector<std::string> del;
  system.args = {"*.CAS"};
  system.files["quernixa.txt"] = catalogue({{"Egy", "EGY.CAS", "7"}});
  for (int i = 10; i < 10 + count; ++i) {
    const std::string name = "IMAGE" + std::to_string(i) + ".CAS";
    system.files[name] = cas_image(1, 17, "\x07");
    del.push_back(del_line(name));
  }
  return del;
}

std::string first_lines(const std::vector<std::string>& del, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += del[i];
  return text;
}

// Standard output that fails mid-scan: the batch holds the DEL line of every image reported
// whole before the failing statement, within its buffer's first load and past it. The cases:
// how many images were reported whole, and which statement of the next one fails.
class FailedScanOutput : public testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(FailedScanOutput, LeavesTheBatchWholeLines) {
  const auto [reported, statement] = GetParam();
  MemorySystem system;
  const std::vector<std::string> del = add_found_images(system, 30);
  system.output_file().fail_at = 7 * reported + statement;
  EXPECT_EQ(quernix::Quernix(system).RUN(), 101);
  EXPECT_EQ(report_number(system.error), 101) << system.error;
  EXPECT_EQ(system.output_writes().size(), static_cast<std::size_t>(7 * reported + statement - 1));
  EXPECT_EQ(system.created("torol.bat"), first_lines(del, static_cast<std::size_t>(reported)));
}

INSTANTIATE_TEST_SUITE_P(ImagesThenStatement, FailedScanOutput,
                         testing::Combine(testing::Values(0, 1, 12, 13, 14, 25),
                                          testing::Values(1, 4, 7)));

// A batch write that fails part-way, keeping some of its bytes: the batch keeps the lines of the
// writes before it, the run stops with 101, and nothing more reaches the batch at the stop.
class FailedBatchWrite : public testing::TestWithParam<std::size_t> {};

TEST_P(FailedBatchWrite, IsCutBackAndStopsTheRun) {
  MemorySystem system;
  const std::vector<std::string> del = add_found_images(system, 30);
  system.created_fail_at = 2;
  system.created_fail_keeps = GetParam();
  EXPECT_EQ(quernix::Quernix(system).RUN(), 101);
  EXPECT_EQ(report_number(system.error), 101) << system.error;
  EXPECT_EQ(system.created("torol.bat"), first_lines(del, 13));
  EXPECT_FALSE(system.output().ends_with("QUERNIX Ready...\r\n"));
}

INSTANTIATE_TEST_SUITE_P(BytesKept, FailedBatchWrite, testing::Values(0u, 1u, 18u, 19u, 100u));

}  // namespace
