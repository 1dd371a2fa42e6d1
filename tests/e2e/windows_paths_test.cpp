// PATHs as a Windows user types them to a companion: patterns that cmd hands over unexpanded,
// `\\?\` and UNC paths, paths beyond 260 characters, and paths joined with `\`.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/companions.h"
#include "e2e/harness.h"
#include "support/fixtures.h"

namespace e2e {
namespace {
namespace fs = std::filesystem;

// An image of raw CRC `crc` (145 bytes), which the empty catalogue does not know.
std::string image(char crc) { return fixtures::cas_image(1, 17, std::string(1, crc)); }

// The TSV row of such an image; `path` as TSV writes it (a backslash doubled).
std::string unknown(char crc, std::string_view path) {
  return "unknown\t" + std::to_string(crc) + "\t145\t" + std::string(path) + "\t\t\t\t\t\t\n";
}

std::string tsv(std::string_view rows) { return std::string(kReportTsvHeader) + std::string(rows); }

// A TSV field's backslashes doubled, as the format writes them.
std::string in_tsv(std::string_view path) {
  std::string out;
  for (const char c : path) out += c == '\\' ? std::string("\\\\") : std::string(1, c);
  return out;
}

// The Windows path of a folder of the sandbox: Wine's drive Z: is the Unix root.
std::string windows_path(const fs::path& unix_path) {
  std::string out = "Z:";
  for (const char c : fs::canonical(unix_path).string()) out += c == '/' ? '\\' : c;
  return out;
}

// A collection with a short name's decoy (`szalag.cassette` is `SZAL~xxx.CAS` to the search)
// and a subfolder.
class Collection : public testing::Test {
 protected:
  void SetUp() override {
    box.write("quernixa.txt", "");
    box.write("Bombazo.cas", image(1));
    box.write("Bomb2.CAS", image(2));
    box.write("x.cas", image(3));
    box.write("xy.cas", image(4));
    box.write("szalag.cassette", image(5));
    box.write("notes.txt", image(6));
    box.make_directory("sub");
    box.write("sub/Bombazo.cas", image(7));
    box.make_directory("sub/deep");
    box.write("sub/deep/y.cas", image(8));
  }
  Sandbox box;
};

struct PatternCase {
  std::string name;
  std::vector<std::string> args;
  std::string rows;          // after the TSV header
  std::string missing = {};  // the PATH said missing on standard error, if any
};

void PrintTo(const PatternCase& c, std::ostream* os) { *os << c.name; }

class Pattern : public Collection, public testing::WithParamInterface<PatternCase> {};

// cmd does not expand wildcards: the program does, in the last part of a PATH, by the system's
// search over long names only; each match is then a PATH, in byte order of the names.
TEST_P(Pattern, ExpandsAsWindowsProgramsDo) {
  if (!windows_program()) GTEST_SKIP() << "on Linux the shell expands patterns";
  std::vector<std::string> args = {"--tsv"};
  args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
  const Outcome outcome = run_report(box, args);
  EXPECT_EQ(outcome.out, tsv(GetParam().rows));
  if (GetParam().missing.empty()) {
    EXPECT_EQ(outcome.err.find("does not exist"), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.status, 1);  // unknown images
  } else {
    EXPECT_TRUE(
        outcome.err.starts_with("quernix-report: " + GetParam().missing + ": does not exist ("))
        << outcome.err;
    EXPECT_EQ(outcome.status, 1);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Pattern,
    testing::Values(
        // Byte order: "Bomb2.CAS" before "Bombazo.cas"; letters without regard to case.
        PatternCase{"Star", {"Bomb*.cas"}, unknown(2, "Bomb2.CAS") + unknown(1, "Bombazo.cas")},
        PatternCase{
            "OtherCase", {"BOMB*.CAS"}, unknown(2, "Bomb2.CAS") + unknown(1, "Bombazo.cas")},
        PatternCase{"OneCharacter", {"?.cas"}, unknown(3, "x.cas")},
        // Not szalag.cassette, though its short name ends in .CAS: the folder's *.cas rule.
        PatternCase{"EveryImage",
                    {"*.cas"},
                    unknown(2, "Bomb2.CAS") + unknown(1, "Bombazo.cas") + unknown(3, "x.cas") +
                        unknown(4, "xy.cas")},
        // A match is a PATH: checked whatever its name; a folder is walked.
        PatternCase{"AnyName", {"*s.txt"}, unknown(6, "notes.txt")},
        PatternCase{"AFolder", {"su?"}, unknown(7, "sub\\\\Bombazo.cas")},
        PatternCase{"InASubfolder", {"sub\\B*.cas"}, unknown(7, "sub\\\\Bombazo.cas")},
        PatternCase{"SlashKeptAsTyped", {"sub/B*.cas"}, unknown(7, "sub/Bombazo.cas")},
        PatternCase{
            "MatchesNothing", {"nothing*.cas", "x.cas"}, unknown(3, "x.cas"), "nothing*.cas"},
        PatternCase{"InAMissingFolder", {"gone\\*.cas"}, "", "gone\\*.cas"},
        // Each file once: x.cas reached again is the image met.
        PatternCase{
            "TwoPatternsOneFile", {"x*.cas", "?.cas"}, unknown(3, "x.cas") + unknown(4, "xy.cas")}),
    [](const auto& p) { return p.param.name; });

// A folder's images are joined to it with the system's separator, at every depth.
TEST_F(Collection, RecursiveOutputJoinsWithTheSystemsSeparator) {
  const Outcome outcome = run_report(box, {"--tsv", "--recursive", "sub"});
  EXPECT_EQ(outcome.out,
            windows_program()
                ? tsv(unknown(7, "sub\\\\Bombazo.cas") + unknown(8, "sub\\\\deep\\\\y.cas"))
                : tsv(unknown(7, "sub/Bombazo.cas") + unknown(8, "sub/deep/y.cas")));
  EXPECT_EQ(outcome.status, 1);
}

// `\\?\` passes a path to the file system as it is: names joined with `/` would not be found.
TEST_F(Collection, LiteralPathsReachFilesFoldersAndTheCatalogue) {
  if (!windows_program()) GTEST_SKIP() << "`\\\\?\\` paths are Windows paths";
  const std::string root = "\\\\?\\" + windows_path(box.work());
  box.write("catalogue.txt", fixtures::catalogue({{"Ex", "X.CAS", "3"}}));
  const Outcome outcome =
      run_report(box, {"--tsv", "--recursive", "--catalogue", root + "\\catalogue.txt",
                       root + "\\x.cas", root + "\\sub", root + "\\B*.cas"});
  EXPECT_EQ(outcome.out,
            tsv("identified\t3\t145\t" + in_tsv(root) + "\\\\x.cas\tEx\tX.CAS\t1\ttrue\t\t\n" +
                unknown(7, in_tsv(root) + "\\\\sub\\\\Bombazo.cas") +
                unknown(8, in_tsv(root) + "\\\\sub\\\\deep\\\\y.cas") +
                unknown(2, in_tsv(root) + "\\\\Bomb2.CAS") +
                unknown(1, in_tsv(root) + "\\\\Bombazo.cas")));
  EXPECT_EQ(outcome.status, 1);
}

// Wine reaches `\\SERVER\SHARE` through the prefix's dosdevices/unc/SERVER/SHARE.
class UncShare {
 public:
  explicit UncShare(const Sandbox& box) {
    const char* prefix = std::getenv("WINEPREFIX");
    if (prefix == nullptr) return;
    const fs::path server = fs::path(prefix) / "dosdevices" / "unc" / "localhost";
    std::error_code error;
    fs::create_directories(server, error);
    const std::string share = fs::canonical(box.work()).parent_path().filename().string();
    link_ = server / share;
    fs::create_directory_symlink(fs::canonical(box.work()), link_, error);
    if (error) {
      link_.clear();
      return;
    }
    name_ = "\\\\localhost\\" + share;
  }
  UncShare(const UncShare&) = delete;
  UncShare& operator=(const UncShare&) = delete;
  ~UncShare() {
    std::error_code error;
    if (!link_.empty()) fs::remove(link_, error);
  }
  // `\\localhost\SHARE`, or empty when no share could be made.
  const std::string& name() const { return name_; }

 private:
  fs::path link_;
  std::string name_;
};

TEST_F(Collection, UncPathsReachFilesFoldersAndTheCatalogue) {
  if (!windows_program()) GTEST_SKIP() << "UNC paths are Windows paths";
  const UncShare share(box);
  if (share.name().empty()) GTEST_SKIP() << "no Wine prefix to hold a share (WINEPREFIX)";
  const std::string literal = "\\\\?\\UNC\\" + share.name().substr(2);
  box.write("catalogue.txt", fixtures::catalogue({{"Ex", "X.CAS", "3"}}));
  const Outcome outcome =
      run_report(box, {"--tsv", "--recursive", "--catalogue", share.name() + "\\catalogue.txt",
                       literal + "\\x.cas", share.name() + "\\sub", share.name() + "\\?y.cas"});
  EXPECT_EQ(outcome.out,
            tsv("identified\t3\t145\t" + in_tsv(literal) + "\\\\x.cas\tEx\tX.CAS\t1\ttrue\t\t\n" +
                unknown(7, in_tsv(share.name()) + "\\\\sub\\\\Bombazo.cas") +
                unknown(8, in_tsv(share.name()) + "\\\\sub\\\\deep\\\\y.cas") +
                unknown(4, in_tsv(share.name()) + "\\\\xy.cas")));
  EXPECT_EQ(outcome.status, 1);
}

// Past 260 characters a path is handed to the system in its `\\?\` form, and shown as given:
// relative and absolute, as a file, a pattern, a folder walked (x.cas in it met already) and the
// catalogue. (Wine itself has no such limit: on Windows the plain calls fail there.)
TEST(LongPath, IsReachedAndShownAsGiven) {
  if (!windows_program()) GTEST_SKIP() << "the 260-character limit is Windows's";
  Sandbox box;
  const std::string a(100, 'a');
  const std::string b(100, 'b');
  const std::string c(100, 'c');
  box.make_directory(a);
  box.make_directory(a + "/" + b);
  box.make_directory(a + "/" + b + "/" + c);
  const std::string deep = a + "\\" + b + "\\" + c;
  box.write(a + "/" + b + "/" + c + "/x.cas", image(3));
  box.write(a + "/" + b + "/" + c + "/y.cas", image(4));
  box.write(a + "/" + b + "/" + c + "/z.cas", image(5));
  box.write(a + "/" + b + "/" + c + "/catalogue.txt", fixtures::catalogue({{"Ex", "X.CAS", "3"}}));
  const std::string absolute = windows_path(box.work()) + "\\" + deep;
  ASSERT_GT(deep.size() + 6, 260U);
  const Outcome outcome =
      run_report(box, {"--tsv", "--recursive", "--catalogue", absolute + "\\catalogue.txt",
                       deep + "\\x.cas", absolute + "\\z*.cas", a});
  const std::string x = "identified\t3\t145\t";
  const std::string known = "\tEx\tX.CAS\t1\ttrue\t\t\n";
  EXPECT_EQ(outcome.out, tsv(x + in_tsv(deep) + "\\\\x.cas" + known +
                             unknown(5, in_tsv(absolute) + "\\\\z.cas") +
                             unknown(4, in_tsv(deep) + "\\\\y.cas")));
  EXPECT_EQ(outcome.status, 1);
}

}  // namespace
}  // namespace e2e
