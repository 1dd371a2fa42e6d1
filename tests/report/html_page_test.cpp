// The two escapes of the page of --html: HTML text and attributes, and JSON inside a script.
#include "report/html_page.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

TEST(HtmlPageEscapes, HtmlTextAndAttribute) {
  struct Case {
    std::string_view text;
    std::string_view escaped;
  };
  for (const Case& c :
       {Case{"plain \xC3\xA9", "plain \xC3\xA9"}, Case{"<script>", "&lt;script&gt;"},
        Case{"\"><img onerror=x>", "&quot;&gt;&lt;img onerror=x&gt;"},
        Case{"a&amp;'b", "a&amp;amp;&#39;b"}}) {
    EXPECT_EQ(report::html_text(c.text), c.escaped) << c.text;
  }
}

TEST(HtmlPageEscapes, JsonForAScriptMeansTheSameStrings) {
  struct Case {
    std::string_view text;
    std::string_view in_script;  // as a JSON string, quotes and all
  };
  for (const Case& c : {
           Case{"</script><!--", R"("\u003c/script\u003e\u003c!--")"}, Case{"a&b", R"("a\u0026b")"},
           Case{"\xE2\x80\xA8|\xE2\x80\xA9", R"("\u2028|\u2029")"},
           Case{"\xE2\x80\xA7\xE2\x82\xAC", "\"\xE2\x80\xA7\xE2\x82\xAC\""},  // others kept
       }) {
    const std::string json = nlohmann::json(std::string(c.text))
                                 .dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
    const std::string safe = report::json_for_script(json);
    EXPECT_EQ(safe, c.in_script) << c.text;
    EXPECT_EQ(nlohmann::json::parse(safe).get<std::string>(), c.text);
  }
}

}  // namespace
