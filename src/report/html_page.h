// The page of --html: one self-contained HTML file (no network, no outside script, style or
// font) with the summary as a bar chart, the results as a table the page's own script builds,
// filters and sorts, and the images of one raw CRC shown together.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "report/result.h"
#include "report/summary.h"

namespace report {

// The page around its data (html_page.html, embedded by the build); its places are @NAME@.
extern const std::string_view kPageTemplate;

// `text` as HTML text or a quoted attribute value: & < > " ' as character references.
std::string html_text(std::string_view text);

// JSON for a <script> element: every <, >, & and U+2028, U+2029 as a \u escape, so that no
// `</script>` or `<!--` in a string can end or change the script. JSON holds these characters
// only within strings, where the escape means the same character.
std::string json_for_script(std::string_view json);

class HtmlPage {
 public:
  // `catalogue` and `paths` as the user gave them (bytes).
  HtmlPage(std::string catalogue, std::vector<std::string> paths);

  void add(const Result& result);

  // The whole page, with the counts of `tally`; the records' bar only when they were listed.
  std::string page(const Tally& tally, bool records_listed) const;

 private:
  std::string catalogue_;
  std::vector<std::string> paths_;
  std::string rows_;  // the rows' JSON objects, comma-separated
};

}  // namespace report
