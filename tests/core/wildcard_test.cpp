/*
 * Checks wildcard matching of file names and the shortcut for patterns that hold no wildcard. A
 * table gives pattern, name and expected answer, and one long name makes backtracking costly. The
 * last test then holds matches against plain equality of folded texts, for the patterns is_literal
 * accepts.
 */
#include "core/wildcard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct MatchCase {
  const char* pattern;
  const char* name;
  bool matches;
};

class Match : public testing::TestWithParam<MatchCase> {};

TEST_P(Match, AgreesWithTheDirectorySearch) {
  const MatchCase& c = GetParam();
  EXPECT_EQ(core::wildcard::matches(c.pattern, c.name), c.matches) << c.pattern << " ~ " << c.name;
}

// A * takes a run of characters, even an empty one, and ? takes exactly one. A final .* also
// accepts a name without a dot, so x.* takes x. Case is ignored for ASCII letters but not between
// the bytes E1 and C1.
INSTANTIATE_TEST_SUITE_P(
    Cases, Match,
    testing::Values(MatchCase{"*", "", true}, MatchCase{"*", ".", true},
                    MatchCase{"*", "GAME.CAS", true}, MatchCase{"*.cas", "GAME.CAS", true},
                    MatchCase{"*.CAS", "game.cas", true}, MatchCase{"*.cas", "game.cass", false},
                    MatchCase{"*.cas", "game.ca", false}, MatchCase{"*.cas", ".cas", true},
                    MatchCase{"g?me.cas", "GAME.CAS", true},
                    MatchCase{"g?me.cas", "gme.cas", false}, MatchCase{"?", "", false},
                    MatchCase{"a*b*c", "aXXbYYc", true}, MatchCase{"a*b*c", "aXXbYY", false},
                    MatchCase{"*a*a*a", "aaaa", true}, MatchCase{"**", "x", true},
                    MatchCase{"", "", true}, MatchCase{"", "x", false},
                    MatchCase{"*.*", "noext", true}, MatchCase{"*.*", "a.b", true},
                    MatchCase{"*.*", ".", true}, MatchCase{"a*.*", "abc", true},
                    MatchCase{"a*.*", "bc", false}, MatchCase{"x.*", "x", true},
                    MatchCase{"x.*", "x.y.z", true}, MatchCase{"\xE1*", "\xC1X", false},
                    MatchCase{"[ab]", "a", false}, MatchCase{"[ab]", "[AB]", true}));

TEST(Match, LongSubjectsStayFast) {
  const std::string name(100000, 'a');
  // Six letters must be placed before a b that never comes; trying every placement among 100000
  // letters would take practically forever.
  EXPECT_FALSE(core::wildcard::matches("*a*a*a*a*a*a*b", name));
}

}  // namespace

namespace {

// The looked-up form of a pattern without wildcards agrees with matching it.
TEST(Wildcard, LiteralPatternMatchesExactlyItsFoldedName) {
  // [ and { differ by 0x20, just as A and a do, so a fold that flips that bit too widely shows up
  // here.
  const std::vector<std::string> texts = {
      "",     "a",        "A",        "GAME.CAS", "game.cas", "Game.Cas", "GAME.CA", "GAME.CAS.",
      "game", "\xE1.cas", "\xC1.CAS", "[a]",      "{A}",      "a.*",      "*",       "?"};
  for (const std::string& pattern : texts) {
    // Texts with * or ? are skipped as patterns but still serve as names below.
    if (!core::wildcard::is_literal(pattern)) continue;
    for (const std::string& name : texts) {
      EXPECT_EQ(core::wildcard::matches(pattern, name),
                core::wildcard::folded(pattern) == core::wildcard::folded(name))
          << pattern << " ~ " << name;
    }
  }
  EXPECT_FALSE(core::wildcard::is_literal("a*"));
  EXPECT_FALSE(core::wildcard::is_literal("a?"));
  EXPECT_TRUE(core::wildcard::is_literal("a.b"));
}

}  // namespace
