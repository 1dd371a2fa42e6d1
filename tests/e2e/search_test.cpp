// A folder that cannot be searched is no empty folder: the run stops with the failure's number,
// after the lines of the candidates checked before it, and the batch keeps their lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "e2e/harness.h"
#include "support/fixtures.h"
#include "support/report_texts.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

const fixtures::Record kGame{"J\xE1t\xE9k", "GAME.CAS", std::string(fixtures::kGameCrc)};
const std::string kGameLines = "GAME.CAS\r\n" + fixtures::lines({"2", "16"}) +
                               fixtures::found("GAME.CAS", "J\xA0t\x82k", kGame.file, kGame.crc);

struct FolderCase {
  std::string name;
  std::vector<std::string> args;
  RunOptions options;
  std::string out;    // standard output
  int number;         // the stop's number and exit status
  std::string batch;  // torol.bat afterwards
};

void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }

RunOptions unprivileged() {
  RunOptions options;
  options.unprivileged = true;
  return options;
}

std::vector<FolderCase> folder_cases() {
  RunOptions unreadable_here = unprivileged();
  unreadable_here.work_permissions = fs::perms(0333);
  RunOptions few_descriptors;
  few_descriptors.open_files = 4;  // the standard streams and the batch: no room for the folder
  return {
      {"UnreadableFolder", {"*.CAS"}, unreadable_here, "", 5, ""},
      {"UnreadableSubfolderAfterACandidate",
       {"GAME.CAS", "locked/*.CAS"},
       unprivileged(),
       kGameLines,
       5,
       fixtures::del_line("GAME.CAS")},
      {"NoDescriptorForTheFolder", {"*.CAS"}, few_descriptors, "", 4, ""},
  };
}

class UnsearchableFolder : public testing::TestWithParam<FolderCase> {};

TEST_P(UnsearchableFolder, StopsWithTheFailureAfterTheCandidatesBefore) {
  if (windows_program()) {
    GTEST_SKIP() << "permission bits and descriptor limits are a Linux matter (Wine runs as "
                    "root and needs descriptors of its own)";
  }
  const FolderCase& c = GetParam();
  if (kSanitized && c.options.open_files != 0) {
    GTEST_SKIP() << "the sanitizers' runtime needs descriptors of its own";
  }
  Sandbox box;
  box.write("quernixa.txt", fixtures::catalogue({kGame}));
  box.write("GAME.CAS", fixtures::game_image());
  fs::permissions(box.work() / "GAME.CAS", fs::perms(0666));  // the unprivileged user's too
  box.write("torol.bat", "DEL \"OLD.CAS\"\r\n");
  fs::permissions(box.work() / "torol.bat", fs::perms(0666));
  box.make_directory("locked");
  box.write("locked/OTHER.CAS", fixtures::game_image());
  fs::permissions(box.work() / "locked", fs::perms::none);
  const Outcome outcome = run(box, c.args, "", c.options);
  EXPECT_EQ(outcome.out, c.out);
  EXPECT_EQ(fixtures::report_number(outcome.err), c.number) << outcome.err;
  EXPECT_EQ(outcome.status, c.number);
  EXPECT_EQ(box.read("torol.bat"), c.batch);
}

INSTANTIATE_TEST_SUITE_P(Cases, UnsearchableFolder, testing::ValuesIn(folder_cases()),
                         [](const auto& p) { return p.param.name; });

// What stays as it was: nothing to search is no failure.
TEST(SearchableFolder, NothingToSearchIsNoFailure) {
  Sandbox box;
  box.write("quernixa.txt", fixtures::catalogue({kGame}));
  box.write("GAME.CAS", fixtures::game_image());
  // On Windows also a file used as a folder and a name that no folder can hold.
  for (const std::string pattern :
       {"missing/*.CAS", "GAME.CAS/*", "GAME.CAS\\*", "missing\\*", "a|b", "*.none", ""}) {
    const Outcome outcome = run(box, {"GAME.CAS", pattern}, "");
    EXPECT_EQ(outcome.out, kGameLines + std::string(fixtures::kClosing)) << pattern;
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, 0);
  }
}

}  // namespace
}  // namespace e2e
