/*
 * Checks how a command line becomes arguments, in two steps. split cuts the raw line into words,
 * the program's name first, and arguments drops that name and shortens long words, noting which
 * ones. The steps are tested apart, the second on handmade word lists.
 */
#include "core/cmdline.h"

#include <gtest/gtest.h>

namespace {

struct SplitCase {
  std::string name;
  std::string line;
  std::vector<std::string> words;
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

class Split : public testing::TestWithParam<SplitCase> {};

TEST_P(Split, GivesTheWords) { EXPECT_EQ(core::cmdline::split(GetParam().line), GetParam().words); }

// Blanks and the control bytes below them separate words, but 0x7F does not. A quote switches the
// quoted state and is dropped, while a pair of quotes changes nothing: `"a"" b"` stays quoted and
// gives `a b`. A backslash does not escape a quote, so `a\"b c"` gives `a\b c`. Literals such as
// `"a\x01" "b"` are split because the hex escape would otherwise swallow the `b`.
INSTANTIATE_TEST_SUITE_P(
    Cases, Split,
    testing::Values(SplitCase{"Empty", "", {}}, SplitCase{"NameOnly", "quernix", {"quernix"}},
                    SplitCase{"NameAndSeparatorsOnly", "quernix \t \x01\x1F ", {"quernix"}},
                    SplitCase{"LeadingSeparators", "  \tquernix *.cas", {"quernix", "*.cas"}},
                    SplitCase{"EveryControlByteSeparates",
                              "a\x01"
                              "b\x1F"
                              "c\x7F",
                              {"a", "b", "c\x7F"}},
                    SplitCase{"QuotedNameWithBlank",
                              "\"C:\\Program Files\\q.exe\" *.cas",
                              {"C:\\Program Files\\q.exe", "*.cas"}},
                    SplitCase{"EmptyQuotesAreAnArgument", "q \"\"", {"q", ""}},
                    SplitCase{"PairOfQuotesAddsNothing", "q a\"\"b", {"q", "ab"}},
                    SplitCase{"PairOfQuotesKeepsTheQuotedState", "q \"a\"\" b\"", {"q", "a b"}},
                    SplitCase{"QuoteInsideAWord", "q ab\"c d\"e f", {"q", "abc de", "f"}},
                    SplitCase{"UnclosedQuoteRunsToTheEnd", "q \"a b", {"q", "a b"}},
                    SplitCase{"TripleQuote", "q \"\"\"a b", {"q", "a b"}},
                    SplitCase{"BackslashIsOrdinary", "q a\\\"b c\"", {"q", "a\\b c"}},
                    SplitCase{"NulEndsTheString", std::string("q a\0b", 5), {"q", "a"}},
                    SplitCase{"HighBytesBelongToWords", "q \xE1rv\xED", {"q", "\xE1rv\xED"}}),
    [](const auto& p) { return p.param.name; });

// The limit is 255 bytes: a word of exactly 255 stays whole and is not listed in `cut`, one of 256
// loses its last byte. Empty words keep their place, so the indexes in `cut` match `words`.
TEST(Arguments, DropTheNameAndCutTo255Bytes) {
  const std::string long_word(300, 'x');
  const auto args = core::cmdline::arguments(
      {"q", long_word, "", std::string(255, 'y'), std::string(256, 'z'), long_word});
  ASSERT_EQ(args.words.size(), 5u);
  EXPECT_EQ(args.words[0], std::string(255, 'x'));
  EXPECT_EQ(args.words[1], "");
  EXPECT_EQ(args.words[2], std::string(255, 'y'));
  EXPECT_EQ(args.words[3], std::string(255, 'z'));
  EXPECT_EQ(args.words[4].size(), 255u);
  // Only the longer ones are cut, by their place among the arguments.
  EXPECT_EQ(args.cut, (std::vector<std::size_t>{0, 3, 4}));
  // The program's own name is no argument, however long.
  EXPECT_TRUE(core::cmdline::arguments({long_word}).cut.empty());
  EXPECT_TRUE(core::cmdline::arguments({"q"}).words.empty());
  EXPECT_TRUE(core::cmdline::arguments({}).words.empty());
}

}  // namespace
