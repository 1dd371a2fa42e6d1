// `--help` and `--version`: what the program says about itself, with nothing else done. Beside
// another argument or in another spelling they are usage errors (options_test.cpp).
#include <gtest/gtest.h>

#include <algorithm>

#include "e2e/harness.h"
#include "support/fixtures.h"
#include "support/report_texts.h"

namespace e2e {
namespace {

constexpr std::string_view kKept = "DEL \"KEEP.CAS\"\r\n";

// Every line ends with CR LF, and no LF comes alone.
bool crlf_lines(std::string_view text) {
  if (!text.ends_with("\r\n")) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) return false;
  }
  return true;
}

struct AboutCase {
  std::string option;
  std::string starts;  // how the text starts
  std::size_t lines;
};

void PrintTo(const AboutCase& c, std::ostream* os) { *os << c.option; }

class About : public testing::TestWithParam<AboutCase> {};

// No catalogue is there, and an existing batch stays as it is.
TEST_P(About, GoesToStandardOutputAndTouchesNothing) {
  Sandbox box;
  box.write("torol.bat", kKept);
  const Outcome outcome = run(box, {GetParam().option}, "");
  EXPECT_TRUE(outcome.out.starts_with(GetParam().starts)) << outcome.out;
  EXPECT_TRUE(crlf_lines(outcome.out)) << outcome.out;
  EXPECT_EQ(static_cast<std::size_t>(std::count(outcome.out.begin(), outcome.out.end(), '\n')),
            GetParam().lines);
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(box.read("torol.bat"), kKept);
  EXPECT_FALSE(box.exists("quernixa.txt"));
}

INSTANTIATE_TEST_SUITE_P(Cases, About,
                         testing::Values(AboutCase{"--help", "Usage: quernix PATTERN...", 7},
                                         AboutCase{"--version", "quernix " QUERNIX_VERSION "\r\n",
                                                   1}),
                         [](const auto& p) { return p.param.option.substr(2); });

TEST(AboutNoBatch, IsNotCreated) {
  Sandbox box;
  for (const std::string option : {"--help", "--version"}) {
    const Outcome outcome = run(box, {option}, "");
    EXPECT_EQ(outcome.status, 0) << option;
    EXPECT_FALSE(box.exists("torol.bat")) << option;
  }
}

}  // namespace
}  // namespace e2e
