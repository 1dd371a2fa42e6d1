// The record quernix-add proposes for an image's name, or why it proposes none.
#include "add/record_form.h"

#include <gtest/gtest.h>

#include <string>

#include "core/name_match.h"

namespace {

// An empty `reason` marks a row where a record must be formed. The two expected names are compared
// only then, so refused rows leave them empty.
struct FormCase {
  std::string label;
  std::string bare_name;  // UTF-8
  std::string full_name;  // code page 1250, when a record is formed
  std::string file_name;
  std::string reason;  // when none is
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// `FormCase`. It prints the label instead of names that may not be valid UTF-8.
void PrintTo(const FormCase& c, std::ostream* os) { *os << c.label; }

class FormRecord : public testing::TestWithParam<FormCase> {};

TEST_P(FormRecord, NamesInCodePage1250OrTheReason) {
  const FormCase& c = GetParam();
  add::Record record;
  std::string reason;
  // The raw CRC is the largest signed 32-bit value, which must come back as plain decimal text.
  const bool formed = add::form_record(c.bare_name, 2147483647, record, reason);
  EXPECT_EQ(reason, c.reason);
  // Stops on a mismatch, so the names of a record that was not formed are never compared.
  ASSERT_EQ(formed, c.reason.empty());
  if (!formed) return;
  EXPECT_EQ(record.full_name, c.full_name);
  EXPECT_EQ(record.file_name, c.file_name);
  EXPECT_EQ(record.raw_crc, "2147483647");
  // The record names the image it was made from, by the rule every program weighs names by.
  EXPECT_TRUE(core::names_agree(c.bare_name, record.file_name));
}

// Labels become test names, so each must be unique and hold only letters, digits or underscores.
// The last dot splits the name: `a.b.cas` gives `a.b`, and `GAME.` gives `GAME` while the file
// name keeps its dot. Converted letters shrink, as C3 A1 becomes the single byte E1. `CtrlZ` also
// holds a line feed, yet the Ctrl-Z is the reason expected.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormRecord,
    testing::Values(
        FormCase{"Plain", "GAME.CAS", "GAME", "GAME.CAS", ""},
        FormCase{"OnlyTheLastExtension", "a.b.cas", "a.b", "a.b.cas", ""},
        FormCase{"NoDot", "GAME", "GAME", "GAME", ""},
        FormCase{"EndsInADot", "GAME.", "GAME", "GAME.", ""},
        FormCase{"Hungarian", "Bomb\xC3\xA1z\xC3\xB3 B\xC3\xA9la.cas", "Bomb\xE1z\xF3 B\xE9la",
                 "Bomb\xE1z\xF3 B\xE9la.cas", ""},
        FormCase{"CaseOfTheExtension", "KIS \xC3\x89S NAGY.Cas", "KIS \xC9S NAGY",
                 "KIS \xC9S NAGY.Cas", ""},
        FormCase{"CzechAndPolish", "\xC5\xBD\xC5\x82\xC5\xA5.cas", "\x8E\xB3\x9D",
                 "\x8E\xB3\x9D.cas", ""},
        FormCase{"EuroAndLongO", "\xE2\x82\xAC \xC5\x91.cas", "\x80 \xF5", "\x80 \xF5.cas", ""},
        FormCase{"OnlyAnExtension", ".cas", "", "", "no full name: the name is only an extension"},
        FormCase{"WCircumflexIsNotInTheCodePage", "\xC5\xB5.cas", "", "",
                 "the name holds U+0175, which code page 1250 lacks"},
        FormCase{"C1ControlIsNotInTheCodePage", "a\xC2\x85.cas", "", "",
                 "the name holds U+0085, which code page 1250 lacks"},
        FormCase{"NotUtf8", "\xE1.cas", "", "", "the name is not valid UTF-8"},
        FormCase{"LineFeed", "a\nb.cas", "", "", "the name holds the control byte 0x0A"},
        FormCase{"CarriageReturn", "a\rb.cas", "", "", "the name holds the control byte 0x0D"},
        FormCase{"Tab", "a\tb.cas", "", "", "the name holds the control byte 0x09"},
        FormCase{"Delete", "a\x7F.cas", "", "", "the name holds the control byte 0x7F"},
        FormCase{"CtrlZ", "a\x1A\n.cas", "", "", "the name holds a Ctrl-Z"}),
    [](const auto& p) { return p.param.label; });

}  // namespace
