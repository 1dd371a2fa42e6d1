// quernix-report --html: the page written whole beside the report, every outside text in it as
// text; then read back in headless Chromium, whose DOM must hold every row and whose filter and
// sort are driven through the page's own script by the page's address.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>

#include "e2e/companions.h"
#include "e2e/harness.h"
#include "support/fixtures.h"

namespace e2e {
namespace {
namespace fs = std::filesystem;
using nlohmann::json;

// Expected texts for people are written with LF and pass through here before they are compared. A
// "\r\n" already in the input would become "\r\r\n" on Windows, so pass LF alone.
std::string ends(std::string_view text) {
  std::string out;
  for (const char c : text) out += c == '\n' && windows_program() ? "\r\n" : std::string(1, c);
  return out;
}

// Names Windows cannot hold (", <, >) only natively.
constexpr std::string_view kScriptName = "<script>alert(1)<!--x.cas";
// Ends an attribute and its tag first, then opens an image whose failed load would run a handler.
// Its quote (0x22) sorts before the "<" (0x3C) of kScriptName, so its row comes first in
// collection_rows.
constexpr std::string_view kImgName = "\"><img src=x onerror=alert(2)>.cas";
// A catalogue name (code page 1250) that would end the script and open a comment and a tag.
const fixtures::Record kGame{"J\xE1t\xE9k", "GAME.CAS", "384"};
const fixtures::Record kTag{"T\xE9</script><!--<b>&\"'", "TAG.CAS", "9"};
const fixtures::Record kLost{"Lost", "LOST.CAS", "999"};

// collection_rows and collection_summary spell out the result of these files, so a change here
// must be carried into both. An image with one data byte is 144 + 1 = 145 bytes long and has that
// byte's value as its raw CRC.
void make_collection(const Sandbox& box) {
  box.write("quernixa.txt", fixtures::catalogue({kGame, kTag, kLost}, "\r\n"));
  box.write("GAME.CAS", fixtures::game_image());
  box.write("copy.cas", fixtures::game_image());
  box.write("TAG.CAS", fixtures::cas_image(1, 17, "\x09"));
  // E2 80 A8 is U+2028, which JSON allows as it is in a string but JavaScript counts as a line
  // terminator.
  box.write("line\xE2\x80\xA8sep.cas", fixtures::cas_image(1, 17, "\x07"));
  box.write("text.cas", "hello");
  if (!windows_program()) {
    box.write(std::string(kScriptName), fixtures::cas_image(1, 17, "\x05"));
    box.write(std::string(kImgName), fixtures::cas_image(1, 17, "\x06"));
  }
}

// A row that matched no record. crc is a json value rather than an int so that a row without a raw
// CRC can pass nullptr, as text.cas does.
json image(std::string_view status, json crc, int size, std::string_view path) {
  return {{"status", status}, {"raw_crc", crc},         {"size", size},
          {"path", path},     {"full_name", nullptr},   {"file_name", nullptr},
          {"line", nullptr},  {"name_agrees", nullptr}, {"duplicate_of", nullptr},
          {"reason", nullptr}};
}

json identified(json row, std::string_view full, std::string_view file, int line, bool agrees) {
  row["full_name"] = full;
  row["file_name"] = file;
  row["line"] = line;
  // The page's rows hold "yes" or "no" here, where the --json output has true or false.
  row["name_agrees"] = agrees ? "yes" : "no";
  return row;
}

// The rows the page must hold for make_collection, in the walk's order.
json collection_rows() {
  // The walk goes by the bytes of the names: the quote and "<" before capitals, capitals before
  // small letters, so TAG.CAS precedes copy.cas.
  json rows = json::array();
  if (!windows_program()) {
    rows.push_back(image("unknown", 6, 145, kImgName));
    rows.push_back(image("unknown", 5, 145, kScriptName));
  }
  rows.push_back(identified(image("identified", 384, 272, "GAME.CAS"), "J\xC3\xA1t\xC3\xA9k",
                            "GAME.CAS", 1, true));
  rows.push_back(identified(image("identified", 9, 145, "TAG.CAS"), "T\xC3\xA9</script><!--<b>&\"'",
                            "TAG.CAS", 4, true));
  // Matched by its raw CRC 384, not by its name: copy.cas differs from the record's GAME.CAS,
  // hence false, and duplicate_of names the equal image met earlier in the walk.
  json copy = identified(image("identified", 384, 272, "copy.cas"), "J\xC3\xA1t\xC3\xA9k",
                         "GAME.CAS", 1, false);
  copy["duplicate_of"] = "GAME.CAS";
  rows.push_back(copy);
  rows.push_back(image("unknown", 7, 145, "line\xE2\x80\xA8sep.cas"));
  json text = image("not-cas", nullptr, 5, "text.cas");
  text["reason"] = "not a CAS image: the first byte is not 0x11";
  rows.push_back(text);
  json lost = image("missing", 999, 0, "");
  lost["size"] = nullptr;
  lost["path"] = nullptr;
  rows.push_back(identified(lost, "Lost", "LOST.CAS", 7, true));
  // identified() has just set this to "yes"; a record without a file has no name to compare, so
  // the reset must follow the call.
  rows.back()["name_agrees"] = nullptr;
  return rows;
}

// Natively 3 identified + 3 unknown + 1 broken make 7 images. Windows lacks the two names it
// cannot hold, which leaves 1 unknown and 5 in all.
std::string collection_summary() {
  return ends(windows_program()
                  ? "Checked 5 images: 3 identified (1 of them with a name that differs), 1 "
                    "unknown, 1 broken (1 not-cas, 0 bad-header, 0 short, 0 no-raw-crc), 0 "
                    "unreadable.\nCatalogue records: 1 missing, 0 shadowed, 0 never-found.\n"
                  : "Checked 7 images: 3 identified (1 of them with a name that differs), 3 "
                    "unknown, 1 broken (1 not-cas, 0 bad-header, 0 short, 0 no-raw-crc), 0 "
                    "unreadable.\nCatalogue records: 1 missing, 0 shadowed, 0 never-found.\n");
}

constexpr std::string_view kRowsOpen = "<script type=\"application/json\" id=\"rows\">";

// The rows embedded in the page, parsed.
json page_rows(const std::string& page) {
  const std::size_t open = page.find(kRowsOpen);
  // A null result has size 0 and differs from any array, so a page without rows fails the caller's
  // comparison instead of throwing in the parser.
  if (open == std::string::npos) return nullptr;
  const std::size_t from = open + kRowsOpen.size();
  // Takes the first "</script>" as the end of the rows, which holds because the page escapes "<"
  // in its data. An unescaped kTag would cut the JSON inside its own name, and the parse would
  // throw.
  return json::parse(page.substr(from, page.find("</script>", from) - from));
}

std::size_t occurrences(std::string_view text, std::string_view part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos;
       at = text.find(part, at + 1)) {
    ++n;
  }
  return n;
}

// Looks at the work folder itself, not into its subfolders. Directory iteration has no fixed
// order; the set lets two snapshots be compared directly.
std::set<std::string> folder(const Sandbox& box) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(box.work())) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

TEST(ReportPage, HoldsEveryResultBesideTheReportOnStandardOutput) {
  Sandbox box;
  make_collection(box);
  const std::set<std::string> before = folder(box);
  const Outcome outcome = run_report(box, {"--json", "--missing", "--html", "page.html"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err, collection_summary());
  // Standard output is the chosen format as without --html.
  json lines = json::array();
  std::istringstream out(outcome.out);
  // These objects cannot be compared whole with collection_rows, whose name_agrees is a text and
  // not a boolean, so the count and the first path stand for them.
  for (std::string line; std::getline(out, line);) lines.push_back(json::parse(line));
  EXPECT_EQ(lines.size(), collection_rows().size());
  EXPECT_EQ(lines[0]["path"], collection_rows()[0]["path"]);

  // Exactly the page more in the folder: no temporary is left.
  std::set<std::string> after = before;
  after.insert("page.html");
  EXPECT_EQ(folder(box), after);

  const std::string page = box.read("page.html");
  EXPECT_TRUE(page.starts_with("<!DOCTYPE html>\n")) << page.substr(0, 100);
  EXPECT_NE(page.find("<meta charset=\"utf-8\">"), std::string::npos);
  EXPECT_EQ(page_rows(page), collection_rows());
  // Nothing from outside can end the script, open a comment or break a line of the script.
  EXPECT_EQ(occurrences(page, "</script"), 2U);  // the ends of the page's own two scripts
  // After "<!--" within a script, an HTML parser can take a following "<script" as nested and pass
  // over the next "</script>", so the sequence must not stand even inside a JSON string.
  EXPECT_EQ(occurrences(page, "<!--"), 0U);
  EXPECT_EQ(occurrences(page, "\xE2\x80\xA8"), 0U);
  EXPECT_NE(page.find("line\\u2028sep.cas"), std::string::npos);
  EXPECT_NE(page.find("T\xC3\xA9\\u003c/script\\u003e\\u003c!--\\u003cb\\u003e\\u0026\\\"'"),
            std::string::npos);
  // Self-contained: nothing is fetched.
  for (const std::string_view outside :
       {"http:", "https:", "src=\"", "href=", "url(", "@import", "<link", "<iframe"}) {
    // The quote in src=" matters: kImgName in the rows still holds src=x, which is plain text
    // there and must not count as a reference.
    EXPECT_EQ(page.find(outside), std::string::npos) << outside;
  }
}

TEST(ReportPage, TheCataloguesNameIsHtmlTextAndAttribute) {
  Sandbox box;
  // Windows holds no " < > in a name.
  const std::string name = windows_program() ? "a&b'c.txt" : "<b>\"a&b'c.txt";
  const std::string escaped =
      windows_program() ? "a&amp;b&#39;c.txt" : "&lt;b&gt;&quot;a&amp;b&#39;c.txt";
  box.write(name, fixtures::catalogue({kGame}));
  box.write("GAME.CAS", fixtures::game_image());
  const Outcome outcome = run_report(box, {"--catalogue", name, "--html", "page.html"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  const std::string page = box.read("page.html");
  // One search covers both places: the quoted attribute, which a raw quote in the name would end
  // early, and the visible text after it.
  EXPECT_NE(page.find("data-catalogue=\"" + escaped + "\">Catalogue: " + escaped + " "),
            std::string::npos);
  if (!windows_program()) {
    EXPECT_EQ(page.find("<b>"), std::string::npos);
  }
}

TEST(ReportPage, ReplacesAnOldPageWhole) {
  Sandbox box;
  make_collection(box);
  box.write("page.html", "an old page");
  // page.html is already in this snapshot, so an equal one after the run means the new page took
  // its place and no temporary stayed beside it.
  const std::set<std::string> before = folder(box);
  const Outcome outcome = run_report(box, {"--html", "page.html"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(folder(box), before);
  // Without --missing the LOST.CAS row is absent: 8 - 1 = 7 rows natively. Had the old text
  // stayed, page_rows would give null, of size 0.
  EXPECT_EQ(page_rows(box.read("page.html")).size(), collection_rows().size() - 1);
}

// A page that cannot be written is said, the run's status is 1, and nothing is left behind:
// the report on standard output and the summary are whole all the same.
TEST(ReportPage, APageThatCannotBeWrittenLeavesEverythingAsItWas) {
  struct Case {
    std::string target;
    std::string native_reason;
  };
  // "out" is a folder, so no file can take its name; "none" does not exist, so there is nowhere to
  // put a page.
  for (const Case& c :
       {Case{"out", "Is a directory"}, Case{"none/page.html", "No such file or directory"}}) {
    SCOPED_TRACE(c.target);
    Sandbox box;
    box.write("quernixa.txt", fixtures::catalogue({kGame}));
    box.write("GAME.CAS", fixtures::game_image());
    box.make_directory("out");
    const std::set<std::string> before = folder(box);
    const Outcome outcome = run_report(box, {"--tsv", "--html", c.target});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out,
              "status\traw_crc\tsize\tpath\tfull_name\tfile_name\tline\tname_agrees\tduplicate_of"
              "\treason\nidentified\t384\t272\tGAME.CAS\tJ\xC3\xA1t\xC3\xA9k\tGAME.CAS\t1\ttrue\t"
              "\t\n");
    const std::string said = "quernix-report: " + c.target + ": the page is not written (";
    const std::string counts = ends(
        "Checked 1 image: 1 identified (0 of them with a name that differs), 0 unknown, 0 "
        "broken (0 not-cas, 0 bad-header, 0 short, 0 no-raw-crc), 0 unreadable.\n");
    if (windows_program()) {
      // The reason between the parentheses is left open on Windows; what stands before and after
      // it must still match exactly.
      EXPECT_TRUE(outcome.err.starts_with(said) && outcome.err.ends_with(")" + ends("\n") + counts))
          << outcome.err;
    } else {
      EXPECT_EQ(outcome.err, said + c.native_reason + ")\n" + counts);
    }
    EXPECT_EQ(folder(box), before);
    // folder() does not look inside "out", so a temporary left there needs this check of its own.
    EXPECT_TRUE(fs::is_empty(box.work() / "out"));
  }
}

// FILE is replaced whole, so a slip of the keyboard must not replace what the audit reads: the
// catalogue (refused before anything is reported) or an image it reports (the page is not
// written). Both stay byte for byte.
TEST(ReportPage, NeverReplacesTheCatalogueOrAnImage) {
  const std::string catalogue = fixtures::catalogue({kGame});
  {
    Sandbox box;
    box.write("quernixa.txt", catalogue);
    box.write("GAME.CAS", fixtures::game_image());
    const Outcome outcome = run_report(box, {"--tsv", "--html", "quernixa.txt"});
    EXPECT_EQ(outcome.status, 2);
    // Nothing on standard output shows that the refusal came before the first row. Status 2 marks
    // a refused run; the image case below ends with 1.
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, ends("quernix-report: quernixa.txt: the page would replace the "
                                "catalogue; nothing written\n"));
    EXPECT_EQ(box.read("quernixa.txt"), catalogue);
  }
  {
    Sandbox box;
    box.write("quernixa.txt", catalogue);
    box.write("GAME.CAS", fixtures::game_image());
    const Outcome outcome = run_report(box, {"--tsv", "--html", "GAME.CAS"});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_TRUE(outcome.err.starts_with(
        ends("quernix-report: GAME.CAS: the page is not written (it would replace an image of the "
             "report)\n")))
        << outcome.err;
    EXPECT_EQ(box.read("GAME.CAS"), fixtures::game_image());
    EXPECT_EQ(box.read("quernixa.txt"), catalogue);
  }
}

TEST(ReportPage, HtmlNeedsAFileName) {
  Sandbox box;
  // The option is the last argument and so has no value. The sandbox holds no catalogue either, so
  // the option must be refused before one is looked for.
  const Outcome outcome = run_report(box, {"--html"});
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.err,
            ends("quernix-report: --html: needs a value (see quernix-report --help)\n"));
  EXPECT_EQ(outcome.out, "");
}

// --- In headless Chromium ------------------------------------------------------------------

// The browser, or empty when it is not installed.
std::string chromium() {
  // PATH may be unset, and a string must not be built from a null pointer; the empty text then
  // yields no folders and so no browser.
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path != nullptr ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    for (const char* name : {"chromium", "chromium-browser"}) {
      const fs::path candidate = fs::path(dir) / name;
      // An empty PATH entry stands for the current folder, and joined with the name it would give
      // a bare relative "chromium"; such entries are passed over.
      if (!dir.empty() && access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
  }
  return {};
}

// This has to be a macro: GTEST_SKIP returns from the function it stands in, so in a helper it
// would leave just the helper and the test would go on. The do-while makes it a single statement
// that takes a semicolon.
#define SKIP_WITHOUT_CHROMIUM()                                                                \
  do {                                                                                         \
    if (windows_program()) GTEST_SKIP() << "the page of the .exe is checked in the file only"; \
    if (chromium().empty()) GTEST_SKIP() << "chromium is not installed (Debian: chromium)";    \
  } while (false)

// Chromium on the page `file` of the sandbox, at `query`, with `what` (--dump-dom,
// --screenshot=...): its standard output. Bounded: the run ends within two minutes.
Outcome in_chromium(const Sandbox& box, const std::string& file, const std::string& query,
                    const std::string& what) {
  RunOptions options;
  // Root in CI: Chromium's own sandbox needs user namespaces it may not have there.
  options.command = {"timeout",
                     "120",
                     chromium(),
                     "--headless",
                     "--no-sandbox",
                     "--disable-gpu",
                     "--user-data-dir=" + box.capture("chromium-profile").string(),
                     "--window-size=1280,1000",
                     what};
  options.capture = "chromium";
  // The path enters the address unencoded, so file must be a plain name without "?", "#" or "%".
  // query is empty or starts with "?", and its caller has already percent-encoded it.
  return run(box, {"file://" + (box.work() / file).string() + query}, "", options);
}

// Undoes the escaping of text in the dumped DOM. &amp; must come last: a cell reading "&lt;" is
// dumped as "&amp;lt;" and has to end as "&lt;", but with &amp; replaced first it would end as
// "<".
std::string unescaped(std::string text) {
  for (const auto& [from, to] : {std::pair<std::string, std::string>{"&lt;", "<"},
                                 {"&gt;", ">"},
                                 {"&quot;", "\""},
                                 {"&nbsp;", "\xC2\xA0"},
                                 {"&amp;", "&"}}) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
      text.replace(at, from.size(), to);
      // Steps past the text just put in. "&amp;amp;" becomes "&amp;" and stays so; a search from
      // the same place would shorten it again to "&".
      at += to.size();
    }
  }
  return text;
}

struct DomRow {
  bool hidden = false;
  bool duplicate = false;
  std::vector<std::string> cells;  // group, status, raw CRC, size, path, ...
};

// The body rows of the results table, as the page's script built them.
std::vector<DomRow> dom_rows(const std::string& dom) {
  std::vector<DomRow> rows;
  const std::size_t body = dom.find("<tbody id=\"rows-body\">");
  if (body == std::string::npos) return rows;
  const std::string table = dom.substr(body, dom.find("</tbody>", body) - body);
  // Patterns suffice because "<" in a cell's text is dumped as &lt;. A row must stand on one line,
  // since "." matches no line break, and a cell must hold no element, or it is skipped and later
  // cells slip to a lower index.
  static const std::regex row_pattern("<tr([^>]*)>(.*?)</tr>");
  static const std::regex cell_pattern("<td[^>]*>([^<]*)</td>");
  for (auto r = std::sregex_iterator(table.begin(), table.end(), row_pattern);
       r != std::sregex_iterator(); ++r) {
    DomRow row;
    const std::string attributes = (*r)[1];
    row.hidden = attributes.find("hidden") != std::string::npos;
    row.duplicate = attributes.find("class=\"dup\"") != std::string::npos;
    // The iterators below point into this string, so it needs a name and must outlive the loop; a
    // temporary made from the match would be gone after the first step.
    const std::string cells = (*r)[2];
    for (auto c = std::sregex_iterator(cells.begin(), cells.end(), cell_pattern);
         c != std::sregex_iterator(); ++c) {
      row.cells.push_back(unescaped((*c)[1]));
    }
    rows.push_back(row);
  }
  return rows;
}

// Keeps the table's order. Index 4 is the path, empty for a missing record; at() throws on a row
// with too few cells.
std::vector<std::string> visible_paths(const std::vector<DomRow>& rows) {
  std::vector<std::string> paths;
  for (const DomRow& row : rows) {
    if (!row.hidden) paths.push_back(row.cells.at(4));
  }
  return paths;
}

TEST(ReportPageInChromium, HoldsEveryRowWithNamesAsTextAndDuplicatesTogether) {
  SKIP_WITHOUT_CHROMIUM();
  Sandbox box;
  make_collection(box);
  ASSERT_EQ(run_report(box, {"--missing", "--html", "page.html"}).status, 1);
  const Outcome browser = in_chromium(box, "page.html", "", "--dump-dom");
  ASSERT_EQ(browser.status, 0) << browser.err;
  const std::string& dom = browser.out;
  // The page's script ran to its end, and made no element of a name.
  EXPECT_NE(dom.find("data-ready=\"1\""), std::string::npos);
  EXPECT_EQ(dom.find("<img"), std::string::npos);
  EXPECT_EQ(occurrences(dom, "<script"), 2U);
  const std::vector<DomRow> rows = dom_rows(dom);
  ASSERT_EQ(rows.size(), 8U) << dom;
  // The order is that of collection_rows except for copy.cas, which moves up from behind TAG.CAS
  // to stand next to its equal GAME.CAS.
  EXPECT_EQ(
      visible_paths(rows),
      (std::vector<std::string>{std::string(kImgName), std::string(kScriptName), "GAME.CAS",
                                "copy.cas", "TAG.CAS", "line\xE2\x80\xA8sep.cas", "text.cas", ""}))
      << "the images of one raw CRC next to each other";
  EXPECT_TRUE(rows[2].duplicate && rows[3].duplicate && !rows[4].duplicate);
  EXPECT_EQ(rows[2].cells[0], "1");
  EXPECT_EQ(rows[3].cells[0], "1");
  EXPECT_EQ(rows[4].cells,
            (std::vector<std::string>{"", "identified", "9", "145", "TAG.CAS",
                                      "T\xC3\xA9</script><!--<b>&\"'", "TAG.CAS", "4", "yes", ""}));
  EXPECT_NE(dom.find("8 of 8 shown"), std::string::npos);
  // The chart: a bar for each status, images' and records'.
  EXPECT_EQ(occurrences(dom, "<rect"), 10U);
}

// The page reads its filter and sort from its address (?status=...&text=...&sort=...&desc=1)
// and sets them through the same controls and handlers as a person would.
TEST(ReportPageInChromium, FiltersAndSortsThroughThePagesScript) {
  SKIP_WITHOUT_CHROMIUM();
  Sandbox box;
  make_collection(box);
  ASSERT_EQ(run_report(box, {"--missing", "--html", "page.html"}).status, 1);
  struct Case {
    std::string query;
    std::vector<std::string> shown;
  };
  // The encoded J%C3%81T%C3%89K is "JÁTÉK", so finding "Játék" takes case folding beyond ASCII.
  // "game" is nowhere in the path copy.cas; that row matches through its other cells. {""} is one
  // visible row without a path, the missing record, while {} is no visible row.
  const std::vector<Case> cases = {
      {"?status=unknown",
       {std::string(kImgName), std::string(kScriptName), "line\xE2\x80\xA8sep.cas"}},
      {"?status=missing", {""}},
      {"?text=game", {"GAME.CAS", "copy.cas"}},
      {"?text=J%C3%81T%C3%89K&status=identified", {"GAME.CAS", "copy.cas"}},
      {"?text=%3C%2Fscript%3E", {"TAG.CAS"}},
      {"?text=%3Cimg", {std::string(kImgName)}},
      {"?status=not-cas&text=nothing", {}},
      {"?sort=size&desc=1&status=identified", {"GAME.CAS", "copy.cas", "TAG.CAS"}},
      {"?sort=path&text=.cas&status=unknown",
       {std::string(kImgName), std::string(kScriptName), "line\xE2\x80\xA8sep.cas"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    const Outcome browser = in_chromium(box, "page.html", c.query, "--dump-dom");
    ASSERT_EQ(browser.status, 0) << browser.err;
    const std::vector<DomRow> rows = dom_rows(browser.out);
    // The filter hides rows and does not remove them, so the table keeps all 8 under each query.
    EXPECT_EQ(rows.size(), 8U);
    EXPECT_EQ(visible_paths(rows), c.shown);
    EXPECT_NE(browser.out.find(std::to_string(c.shown.size()) + " of 8 shown"), std::string::npos);
  }
}

TEST(ReportPageInChromium, TenThousandImagesAreAllRows) {
  SKIP_WITHOUT_CHROMIUM();
  Sandbox box;
  constexpr int kImages = 10000;
  std::vector<fixtures::Record> records;
  for (int i = 0; i < kImages; ++i) {
    // Data bytes i % 200 + 1, as many as i / 200 + 1: a raw CRC of its own for most.
    const std::string data(static_cast<std::size_t>(i / 200 + 1), static_cast<char>(i % 200 + 1));
    // The header's 144 bytes count too. Sizes run from 145 to 194, declared as blocks of 128 and a
    // rest: 194 gives 1 and 66.
    const auto size = static_cast<std::uint16_t>(144 + data.size());
    const std::string name = "img" + std::to_string(i) + ".cas";
    box.write(name, fixtures::cas_image(size / 128, size % 128, data));
    const int raw_crc = (i % 200 + 1) * (i / 200 + 1);
    // Images with a number divisible by 3 get no record of their own, though another's may carry
    // the same raw CRC. img0.cas has 1, which no other image has, so it stays unknown and the run
    // below ends with 1.
    if (i % 3 != 0)
      records.push_back(
          fixtures::numbered_record(static_cast<std::size_t>(i), std::to_string(raw_crc)));
  }
  box.write("quernixa.txt", fixtures::catalogue(records));
  ASSERT_EQ(run_report(box, {"--tsv", "--html", "page.html"}).status, 1);
  const Outcome browser = in_chromium(box, "page.html", "", "--dump-dom");
  ASSERT_EQ(browser.status, 0) << browser.err;
  EXPECT_EQ(dom_rows(browser.out).size(), static_cast<std::size_t>(kImages));
  EXPECT_NE(browser.out.find("10000 of 10000 shown"), std::string::npos);
}

TEST(ReportPageInChromium, RendersToAScreenshot) {
  SKIP_WITHOUT_CHROMIUM();
  Sandbox box;
  make_collection(box);
  ASSERT_EQ(run_report(box, {"--missing", "--html", "page.html"}).status, 1);
  const fs::path shot = box.capture("shot") / "page.png";
  const Outcome browser = in_chromium(box, "page.html", "", "--screenshot=" + shot.string());
  ASSERT_EQ(browser.status, 0) << browser.err;
  const std::string png = box.read(shot);
  EXPECT_TRUE(png.starts_with("\x89PNG\r\n\x1A\n"));
  EXPECT_GT(png.size(), 10000U);
  // Kept for a person to look at, when asked.
  if (const char* keep = std::getenv("QUERNIX_KEEP_SCREENSHOT"); keep != nullptr && *keep) {
    // Without overwrite_existing, copy_file would throw when the target is left from an earlier
    // run.
    fs::copy_file(shot, keep, fs::copy_options::overwrite_existing);
  }
}

}  // namespace
}  // namespace e2e
