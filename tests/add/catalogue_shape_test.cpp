// What quernix-add reads of a catalogue before it appends: the line end of the records, and
// whether records after the last line would be found.
#include "add/catalogue_shape.h"

#include <gtest/gtest.h>

#include <string>

#include "support/fixtures.h"

namespace {

struct ShapeCase {
  std::string label;
  std::string catalogue;
  std::string line_end;  // of the appended records
  bool open = false;     // the last line needs a line end first
  std::string problem;
};

void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.label; }

class Shape : public testing::TestWithParam<ShapeCase> {};

TEST_P(Shape, LineEndAndProblem) {
  const ShapeCase& c = GetParam();
  EXPECT_EQ(add::first_line_end(c.catalogue), c.line_end);
  EXPECT_EQ(add::last_line_open(c.catalogue), c.open);
  // The lines as the lookup's reference reading counts them, up to a Ctrl-Z.
  EXPECT_EQ(add::count_lines(c.catalogue.substr(0, c.catalogue.find('\x1A'))),
            fixtures::split_lines(c.catalogue).size());
  EXPECT_EQ(add::shape_problem(c.catalogue, fixtures::split_lines(c.catalogue).size()), c.problem);
}

const std::string kCut = " lines, not a multiple of three: the record that begins on line ";
const std::string kStep = " is cut short, and every record after it would be read out of step";
const std::string kZ = " ends the catalogue for every lookup, so no record after it would be found";

INSTANTIATE_TEST_SUITE_P(
    Cases, Shape,
    testing::Values(
        ShapeCase{"Empty", "", "\r\n", false, ""},
        ShapeCase{"CrLf", "a\r\nb\r\n1\r\n", "\r\n", false, ""},
        ShapeCase{"Lf", "a\nb\n1\n", "\n", false, ""},
        ShapeCase{"LoneCr", "a\rb\r1\r", "\r", false, ""},
        ShapeCase{"FirstLineEndDecides", "a\nb\r\n1\r", "\n", false, ""},
        ShapeCase{"Unterminated", "a\r\nb\r\n1", "\r\n", true, ""},
        ShapeCase{"CrAtTheVeryEnd", "a\rb\r1\r", "\r", false, ""},
        ShapeCase{"StrayEmptyLine", "a\nb\n1\n\n", "\n", false, "4" + kCut + "4" + kStep},
        ShapeCase{"TwoLines", "a\r\nb", "\r\n", true, "2" + kCut + "1" + kStep},
        ShapeCase{"OneLineWithoutEnd", "abc", "\r\n", true, "1" + kCut + "1" + kStep},
        ShapeCase{"ThreeEmptyLines", "\n\n\n", "\n", false, ""},
        ShapeCase{"CtrlZInALine", "a\nb\n1\nx\x1Ay\n", "\n", false, "a Ctrl-Z on line 4" + kZ},
        ShapeCase{"CtrlZAfterALineEnd", "a\r\nb\r\n1\r\n\x1A", "\r\n", true,
                  "a Ctrl-Z on line 4" + kZ},
        ShapeCase{"CtrlZFirst", "\x1A", "\r\n", true, "a Ctrl-Z on line 1" + kZ},
        ShapeCase{"CtrlZAfterALoneCr", "a\r\x1A", "\r", true, "a Ctrl-Z on line 2" + kZ}),
    [](const auto& p) { return p.param.label; });

}  // namespace
