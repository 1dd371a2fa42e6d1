// The companions' command line: what each word becomes, the first mistake's words, and the
// values, operands and exclusions the programs read back.
#include "companion/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace companion {
namespace {

// Only `--catalogue` takes a value. `--help` and `--version` are not listed here, yet the reader
// knows them.
CommandLine companion_line(Operands operands = Operands::Paths) {
  return CommandLine({{"--apply"}, {"--tsv"}, {"--json"}, {"--catalogue", Takes::Value}}, operands);
}

// A row with a `reason` expects a refusal, and its other expectations are then not looked at. Rows
// may stop early because the later members have defaults.
struct ReadCase {
  std::string name;
  std::vector<std::string> words;
  std::string reason;  // empty: read
  Ask ask = Ask::Run;
  std::vector<std::string> operands = {};
  std::string catalogue = {};  // its value, when given
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class Read : public testing::TestWithParam<ReadCase> {};

TEST_P(Read, TakesEveryWordAsItIs) {
  const ReadCase& c = GetParam();
  CommandLine line = companion_line();
  const Outcome read = line.read(c.words);
  // The reason is asked for only after a failed read, also when building the message.
  ASSERT_EQ(read.done(), c.reason.empty()) << (read ? "" : read.reason());
  if (!read) {
    EXPECT_EQ(read.reason(), c.reason);
    return;
  }
  EXPECT_EQ(line.ask(), c.ask);
  EXPECT_EQ(line.operands(), c.operands);
  // An option not given reads as empty here. That hides nothing, since an empty value is itself
  // refused, as the `EmptyValue` row shows.
  EXPECT_EQ(line.value("--catalogue").value_or(""), c.catalogue);
}

// Words are read from left to right and the first decisive one ends the reading: `--help` before
// `--bogus` is the help, but `--bogus` before `--help` is a mistake. A joined value starts after
// the first `=`, so `--catalogue=a=b` gives `a=b`. After the first `--` everything is an operand,
// a second `--` included. A flag may be repeated, but an option with a value may not, even with
// the same value.
INSTANTIATE_TEST_SUITE_P(
    Cases, Read,
    testing::Values(
        ReadCase{"Nothing", {}, ""},
        ReadCase{"ListSyntaxIsAName", {"[a,b]", "[]", "a,b"}, "", Ask::Run, {"[a,b]", "[]", "a,b"}},
        ReadCase{"OptionsAnywhere", {"x", "--apply", "y"}, "", Ask::Run, {"x", "y"}},
        ReadCase{"EndOfOptions",
                 {"--", "--apply", "-x", "--", "--help"},
                 "",
                 Ask::Run,
                 {"--apply", "-x", "--", "--help"}},
        ReadCase{"ValueAfter", {"--catalogue", "c.txt"}, "", Ask::Run, {}, "c.txt"},
        ReadCase{"ValueJoined", {"--catalogue=a=b"}, "", Ask::Run, {}, "a=b"},
        // As getopt: the word after an option that takes a value is that value.
        ReadCase{"ValueLikeAnOption", {"--catalogue", "--apply"}, "", Ask::Run, {}, "--apply"},
        ReadCase{"HelpWins", {"x", "--help", "--bogus"}, "", Ask::Help, {"x"}},
        ReadCase{"VersionWins", {"--version", "--help"}, "", Ask::Version},
        ReadCase{"MistakeFirst", {"--bogus", "--help"}, "--bogus: no such option"},
        ReadCase{"Dash", {"-"}, "-: no such option"},
        ReadCase{"Short", {"-a"}, "-a: no such option"},
        ReadCase{"ShortJoined", {"-a=1"}, "-a=1: no such option"},
        ReadCase{"Prefix", {"--app"}, "--app: no such option"},
        ReadCase{"FlagValue", {"--apply="}, "--apply: takes no value"},
        ReadCase{"HelpValue", {"--version=1"}, "--version: takes no value"},
        ReadCase{"NoValue", {"--catalogue"}, "--catalogue: needs a value"},
        ReadCase{"EmptyValue", {"--catalogue", ""}, "--catalogue: needs a value"},
        ReadCase{"Twice", {"--catalogue=a", "--catalogue", "a"}, "--catalogue: given twice"},
        ReadCase{"FlagTwice", {"--apply", "--apply"}, ""}),
    [](const auto& p) { return p.param.name; });

// `/?` is Windows's way to ask for help (the end-to-end suite shows it there); here it is a PATH.
TEST(CommandLine, SlashQuestionMarkIsAPathOutsideWindows) {
#if defined(_WIN32)
  // The skip returns from the test, so the lines below do not run on Windows.
  GTEST_SKIP() << "on Windows `/?` is the help";
#endif
  CommandLine line = companion_line();
  ASSERT_TRUE(line.read({"/?", "--apply"}));
  EXPECT_EQ(line.ask(), Ask::Run);
  EXPECT_EQ(line.operands(), std::vector<std::string>{"/?"});
}

TEST(CommandLine, AProgramWithoutOperandsRefusesOne) {
  CommandLine line = companion_line(Operands::None);
  // The known flag passes, so the refusal comes from the operand alone.
  const Outcome read = line.read({"--apply", "GAME.CAS"});
  ASSERT_FALSE(read);
  EXPECT_EQ(read.reason(), "GAME.CAS: unexpected argument");
}

TEST(CommandLine, ExclusiveOptionsNameTheLaterOne) {
  CommandLine line = companion_line();
  // Reading accepts both options; the conflict shows only when `exclusive` is asked about the
  // pair.
  ASSERT_TRUE(line.read({"--json", "--apply", "--tsv"}));
  EXPECT_TRUE(line.given("--apply"));
  EXPECT_FALSE(line.given("--catalogue"));
  const Outcome both = line.exclusive("--tsv", "--json");
  ASSERT_FALSE(both);
  EXPECT_EQ(both.reason(), "--tsv: not with --json");
  // One of the two being given is no conflict: `--apply` is, `--catalogue` is not.
  EXPECT_TRUE(line.exclusive("--apply", "--catalogue"));
}

TEST(CommandLine, HelpAfterExclusiveOptionsIsTheHelp) {
  CommandLine line = companion_line();
  ASSERT_TRUE(line.read({"--json", "--tsv", "--help"}));
  EXPECT_EQ(line.ask(), Ask::Help);
  // The same pair is refused without `--help`. Here it passes, so a program may check exclusions
  // before it looks at `ask` and still show the help.
  EXPECT_TRUE(line.exclusive("--tsv", "--json"));
}

}  // namespace
}  // namespace companion
