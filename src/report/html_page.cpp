/*
 * Builds the HTML report in two stages. Each result given to add() becomes at once a JSON object,
 * escaped for a script element and appended to one growing string. page() then draws the chart
 * from the tally, escapes the texts and puts everything into the template's marked places. It
 * changes no member, so it can be called again, but it shows only the rows added so far.
 */
#include "report/html_page.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <utility>

#include "report/field_text.h"

namespace report {
namespace {

using nlohmann::json;

// The converter is passed in because the sources differ: paths and reasons are meant as UTF-8,
// catalogue texts are in code page 1250.
json text_or_null(const std::optional<std::string>& text,
                  std::string (*convert)(std::string_view)) {
  return text ? json(convert(*text)) : json(nullptr);
}

template <typename T>
json number_or_null(const std::optional<T>& value) {
  return value ? json(*value) : json(nullptr);
}

// The bars of the chart: the images' statuses, then the records' when they were listed.
std::string chart(const Tally& t, bool records_listed) {
  // Each name is both the visible label and, after "s-", the CSS class of its bar, so a renamed
  // status loses any style tied to the old class.
  std::vector<std::pair<std::string_view, std::uint64_t>> bars = {
      {"identified", t.identified}, {"unknown", t.unknown},   {"not-cas", t.not_cas},
      {"bad-header", t.bad_header}, {"short", t.short_files}, {"no-raw-crc", t.no_raw_crc},
      {"unreadable", t.unreadable}};
  if (records_listed) {
    bars.insert(bars.end(),
                {{"missing", t.missing}, {"shadowed", t.shadowed}, {"never-found", t.never_found}});
  }
  constexpr int kRow = 22;
  constexpr int kLabel = 110;
  constexpr int kBar = 420;
  // Starting at 1 keeps the division below from dividing by zero when every count is 0.
  std::uint64_t most = 1;
  for (const auto& bar : bars) most = std::max(most, bar.second);
  // Seven bars give 7 * 22 + 4 = 158, and ten give 224; the 4 leaves a margin of 2 above and
  // below.
  const std::string height = std::to_string(static_cast<int>(bars.size()) * kRow + 4);
  std::string svg;
  const auto add = [&svg](std::initializer_list<std::string_view> parts) {
    for (const std::string_view part : parts) svg += part;
  };
  add({"<svg class=\"chart\" width=\"640\" height=\"", height,
       "\" role=\"img\" aria-label=\"results by status\">\n"});
  int y = 2;
  for (const auto& [name, count] : bars) {
    // Rounds up, so that a small count beside a large one still shows. With most = 1000, a count
    // of 1 gives (420 + 999) / 1000 = 1 pixel, while 0 gives 999 / 1000 = 0; the largest count
    // fills exactly 420.
    const auto width = static_cast<int>((count * kBar + most - 1) / most);
    const std::string row = std::to_string(y);
    const std::string base = std::to_string(y + 15);
    add({"<g class=\"s-",
         name,
         "\"><text x=\"0\" y=\"",
         base,
         "\">",
         name,
         "</text><rect x=\"",
         std::to_string(kLabel),
         "\" y=\"",
         row,
         "\" width=\"",
         std::to_string(width),
         "\" height=\"",
         std::to_string(kRow - 6),
         "\" fill=\"currentColor\"/><text x=\"",
         std::to_string(kLabel + width + 6),
         "\" y=\"",
         base,
         "\">",
         std::to_string(count),
         "</text></g>\n"});
    y += kRow;
  }
  return svg + "</svg>";
}

}  // namespace

// Reads the input once and never its own output, so the & of a reference it wrote is not escaped
// again. Text that is already escaped would be, so call it once per text.
std::string html_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

std::string json_for_script(std::string_view json) {
  std::string out;
  out.reserve(json.size());
  for (std::size_t i = 0; i < json.size(); ++i) {
    const char c = json[i];
    if (c == '<') {
      out += "\\u003c";
    } else if (c == '>') {
      out += "\\u003e";
    } else if (c == '&') {
      // U+2028 and U+2029 are the UTF-8 bytes E2 80 A8 and E2 80 A9. The length test comes first
      // so that a string cut after E2 is not read past its end; its bytes are then copied as they
      // are.
      out += "\\u0026";
    } else if (c == '\xE2' && i + 2 < json.size() && json[i + 1] == '\x80' &&
               (json[i + 2] == '\xA8' || json[i + 2] == '\xA9')) {
      out += json[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
      // Skips the two bytes after E2; the loop's own step passes E2 itself.
      i += 2;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

HtmlPage::HtmlPage(std::string catalogue, std::vector<std::string> paths)
    : catalogue_(std::move(catalogue)), paths_(std::move(paths)) {}

// Absent values become null rather than being left out, so every row has the same keys;
// name_agrees is thus "yes", "no" or null.
void HtmlPage::add(const Result& r) {
  const json row = {
      {"status", status_name(r.status)},
      {"raw_crc", number_or_null(r.raw_crc)},
      {"size", number_or_null(r.size)},
      {"path", text_or_null(r.path, utf8_replacing)},
      {"full_name", text_or_null(r.full_name, catalogue_utf8)},
      {"file_name", text_or_null(r.file_name, catalogue_utf8)},
      {"line", number_or_null(r.line)},
      {"name_agrees", r.name_agrees ? json(*r.name_agrees ? "yes" : "no") : json(nullptr)},
      {"duplicate_of", text_or_null(r.duplicate_of, utf8_replacing)},
      {"reason", text_or_null(r.reason, utf8_replacing)}};
  if (!rows_.empty()) rows_ += ",\n";
  // The indent of -1 keeps each row on one line, and the replace handler keeps invalid UTF-8 from
  // throwing.
  rows_ += json_for_script(row.dump(-1, ' ', false, json::error_handler_t::replace));
}

std::string HtmlPage::page(const Tally& tally, bool records_listed) const {
  std::string said = summary(tally, records_listed, " ");
  // Removes one character, which fits the one-space separator passed above; a longer separator
  // would leave a piece behind.
  if (!said.empty()) said.pop_back();
  std::string paths;
  for (const std::string& path : paths_)
    paths += (paths.empty() ? "" : ", ") + utf8_replacing(path);
  if (paths.empty()) paths = ".";
  const std::string catalogue = html_text(utf8_replacing(catalogue_));
  // The closing @ is part of each mark, so @CATALOGUE@ cannot match the start of @CATALOGUE_ATTR@
  // and the order of the entries does not matter. The rows skip html_text because add() has
  // already escaped them for a script, where character references would not be decoded.
  const std::array<std::pair<std::string_view, std::string>, 6> places = {{
      {"@TITLE@", html_text(paths)},
      {"@CATALOGUE_ATTR@", catalogue},
      {"@CATALOGUE@", catalogue},
      {"@SUMMARY@", html_text(said)},
      {"@CHART@", chart(tally, records_listed)},
      {"@ROWS@", "[\n" + rows_ + "\n]"},
  }};
  // One pass over the template: what goes into a place is never searched for places again.
  std::string out;
  out.reserve(kPageTemplate.size() + rows_.size() + 4096);
  std::size_t at = 0;
  while (at < kPageTemplate.size()) {
    const std::size_t mark = kPageTemplate.find('@', at);
    if (mark == std::string_view::npos) break;
    out.append(kPageTemplate.substr(at, mark - at));
    const auto place = std::find_if(places.begin(), places.end(), [&](const auto& p) {
      return kPageTemplate.substr(mark).starts_with(p.first);
    });
    // An @ that begins no known place, as in a style sheet's "@media", is ordinary text: it is
    // copied and the search goes on just after it.
    if (place == places.end()) {
      out.push_back('@');
      at = mark + 1;
    } else {
      out += place->second;
      at = mark + place->first.size();
    }
  }
  // Adds the tail after the last @, or nothing when the loop ran to the end.
  out.append(kPageTemplate.substr(std::min(at, kPageTemplate.size())));
  return out;
}

}  // namespace report
