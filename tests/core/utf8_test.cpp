// Strict UTF-8 reading and writing.
#include "core/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Utf8Case {
  std::string name;
  std::string bytes;
  bool valid;
};

void PrintTo(const Utf8Case& c, std::ostream* os) { *os << c.name; }

class Utf8Validity : public testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Validity, IsTold) { EXPECT_EQ(core::is_valid_utf8(GetParam().bytes), GetParam().valid); }

// The refused forms sit at the limits: F4 90 80 80 would be 0x110000, one past 0x10FFFF; C1 BF
// would spell 0x7F in two bytes and E0 9F BF 0x7FF in three; ED BF BF would be the surrogate
// 0xDFFF.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8Validity,
    testing::Values(
        Utf8Case{"Empty", "", true}, Utf8Case{"Ascii", "a.cas", true},
        Utf8Case{"TwoThreeFourBytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", true},
        Utf8Case{"HighestCodePoint", "\xF4\x8F\xBF\xBF", true},
        Utf8Case{"PastHighest", "\xF4\x90\x80\x80", false},
        Utf8Case{"StrayContinuation", "\x80", false}, Utf8Case{"Overlong2", "\xC1\xBF", false},
        Utf8Case{"Overlong3", "\xE0\x9F\xBF", false}, Utf8Case{"Surrogate", "\xED\xBF\xBF", false},
        Utf8Case{"CutAtEnd", "\xE2\x82", false}, Utf8Case{"Latin1", "\xE9t\xE9", false}),
    [](const auto& p) { return p.param.name; });

TEST(Utf8, StepsOneByteOverWhatIsNotACharacter) {
  const std::string text = "\xE2\x82x";
  std::size_t pos = 0;
  char32_t code = 0;
  EXPECT_FALSE(core::next_utf8(text, pos, code));
  EXPECT_EQ(pos, 1u);
  // The failure before this moved one byte only, so this call starts at the continuation byte 82,
  // which must also be passed alone for x to come next.
  EXPECT_FALSE(core::next_utf8(text, pos, code));
  ASSERT_TRUE(core::next_utf8(text, pos, code));
  EXPECT_EQ(code, U'x');
}

TEST(Utf8, WritesWhatItReads) {
  // Values around each change of encoded length, together with both ends of the code range.
  for (const char32_t code :
       {U'\0', U'\x7F', U'\x80', U'\x7FF', U'\x800', U'\xFFFD', U'\x10000', U'\x10FFFF'}) {
    std::string bytes;
    core::append_utf8(bytes, code);
    std::size_t pos = 0;
    char32_t back = 0;
    ASSERT_TRUE(core::next_utf8(bytes, pos, back)) << static_cast<unsigned>(code);
    EXPECT_EQ(back, code);
    // The reader must use up exactly the bytes that were written.
    EXPECT_EQ(pos, bytes.size());
  }
}

}  // namespace
