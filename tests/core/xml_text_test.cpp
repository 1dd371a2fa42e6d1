/*
 * Checks that xml_text turns arbitrary bytes into text XML 1.0 can hold: markup characters become
 * entities, tab, line ends, DEL and C1 controls become numeric references, and what the format
 * cannot carry becomes \x with two hex digits for each byte.
 */
#include "core/xml_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Case {
  const char* name;
  // A std::string, not a char pointer, so that the zero byte in the control case counts as
  // content.
  std::string text;
  std::string written;
};

TEST(XmlText, EachKindOfCharacter) {
  const Case cases[] = {
      {"plain", "GAME.CAS", "GAME.CAS"},
      {"accents kept as UTF-8", "J\xC3\xA1t\xC3\xA9k", "J\xC3\xA1t\xC3\xA9k"},
      {"the five markup characters", "a&b<c>d\"e'f", "a&amp;b&lt;c&gt;d&quot;e&apos;f"},
      {"white space an attribute would turn to spaces", "a\tb\nc\rd", "a&#x9;b&#xa;c&#xd;d"},
      {"control bytes XML 1.0 cannot hold", std::string("\x01\x1F\0z", 4), "\\x01\\x1f\\x00z"},
      {"a backslash, so that no text reads as an escape", "\\x01", "\\\\x01"},
      {"DEL and the C1 controls as references", "\x7F\xC2\x80\xC2\x9F", "&#x7f;&#x80;&#x9f;"},
      {"non-characters XML 1.0 forbids", "\xEF\xBF\xBE\xEF\xBF\xBF",
       "\\xef\\xbf\\xbe\\xef\\xbf\\xbf"},
      {"the last character it allows", "\xEF\xBF\xBD\xF4\x8F\xBF\xBF",
       "\xEF\xBF\xBD\xF4\x8F\xBF\xBF"},
      {"bytes that are no UTF-8", "\xE9t\xED\xA0\x80", "\\xe9t\\xed\\xa0\\x80"},
      {"a cut character", "a\xC3", "a\\xc3"},
  };
  for (const Case& c : cases) EXPECT_EQ(core::xml_text(c.text), c.written) << c.name;
}

}  // namespace
