// quernix-add: records for the images the catalogue lacks, appended while the catalogue is
// held. On Linux and, under Wine, on Windows (the cases Wine can show).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <functional>

#include "e2e/companions.h"
#include "e2e/harness.h"
#include "e2e/refused_kinds.h"
#include "e2e/same_file_cases.h"
#include "support/fixtures.h"
#include "support/report_texts.h"

namespace e2e {
namespace {
namespace fs = std::filesystem;

// The tests fill a sandbox folder with images and often a catalogue, run quernix-add there through
// add(), and compare its output, exit status and the catalogue's bytes with literal texts. Where a
// test makes both a dry run and an --apply run on one folder, the dry run comes first, because
// only --apply may change the catalogue. Some tests then run quernix over the same folder, to show
// that a lookup finds the appended records. Expected texts are mostly written with \n and passed
// through add_lines, so one text serves both systems. The statuses expected are 0 for a run with
// no trouble, 1 when an image, an append or the report failed, and 2 for a refused run.
const fixtures::Record kGame{"J\xE1t\xE9k", "GAME.CAS", "384"};
// HelpAndVersion compares only the beginning of the help with this text, so the help may go on
// after it, but this first line must match to the byte.
constexpr std::string_view kUsage =
    "Usage: quernix-add [--apply] [--catalogue FILE] [--into LIBRARY] [--recursive] [PATH...]\n";
// The record of NEW.CAS, an image of raw CRC 7, in each line end.
std::string new_image() { return fixtures::cas_image(1, 17, "\x07"); }
// With \r\n the record takes 5 + 9 + 3 = 17 bytes, with a single-byte line end 14. The sizes in
// the expected reports rest on the 17: 22 bytes before, 39 after.
std::string new_record(std::string_view end) {
  return "NEW" + std::string(end) + "NEW.CAS" + std::string(end) + "7" + std::string(end);
}

// With no PATH in `args` the program takes the images of the sandbox folder itself, which is why
// many tests pass only options or nothing.
Outcome add(const Sandbox& box, const std::vector<std::string>& args, RunOptions options = {}) {
  return run_add(box, args, options);
}

// The words that the catalogue keeps no copy, as the program under test ends its lines.
std::string keeps_no_copy() { return add_lines(fixtures::kAddKeepsNoCopy); }

// Takes its own copy of the arguments, so a case's list stays as it was for the dry run. The
// option goes to the front because after a "--" or a path it might no longer be read as an option.
std::vector<std::string> with_apply(std::vector<std::string> args) {
  args.insert(args.begin(), "--apply");
  return args;
}

// GoogleTest makes a new fixture object for each test, so no test sees the files that another one
// left.
class Add : public testing::Test {
 protected:
  Sandbox box;
};

// New, known, duplicate and broken images, names that code page 1250 holds and one it lacks.
TEST_F(Add, DryRunThenApplyThenTheScanFindsThem) {
  // The record takes 7 + 10 + 5 = 22 bytes with its \r\n ends, the size the report names as that
  // before the append.
  const std::string old = fixtures::catalogue({kGame});
  box.write("quernixa.txt", old);
  // The same payload as COPY.cas gives the same raw CRC and size, so the two are duplicates. This
  // one is reported first, yet COPY.cas gets the record.
  box.write("Bomb\xC3\xA1z\xC3\xB3 B\xC3\xA9la.cas", fixtures::cas_image(1, 17, "\x05"));
  box.write("COPY.cas", fixtures::cas_image(1, 17, "\x05"));
  box.write("GAME.CAS", fixtures::game_image());
  // U+0175 is not in code page 1250, so this name cannot be put into a record, although the image
  // itself is whole.
  box.write("\xC5\xB5.cas", fixtures::cas_image(1, 17, "\x06"));
  box.write("\xE2\x82\xAC \xC5\x91.cas", fixtures::cas_image(1, 17, "\x09"));
  box.make_directory("broken");
  box.write("broken/EMPTY.CAS", "");
  // The header declares more than the file holds, 272 bytes against 145, so the image is refused
  // as cut short before any record is considered.
  box.write("broken/SHORT.CAS", fixtures::cas_image(2, 16, "\x03"));
  // The shorter name gets the record, wherever it stands. A UTF-8 terminal, and every output on
  // Windows, shows the catalogue's names in UTF-8; else they are shown as the catalogue holds
  // them.
  const auto expected = [](std::string_view done, bool utf8) {
    // The record's own bytes are in code page 1250, where \xE1 and \xE9 are the letters that UTF-8
    // writes as \xC3\xA1 and \xC3\xA9.
    const std::string game = utf8 ? "J\xC3\xA1t\xC3\xA9k" : "J\xE1t\xE9k";
    const std::string euro = utf8 ? "\xE2\x82\xAC \xC5\x91" : "\x80 \xF5";
    // Only the names taken from records change with `utf8`. The file names at the start of the
    // lines are the same bytes in both forms.
    return add_lines(
        "Bomb\xC3\xA1z\xC3\xB3 B\xC3\xA9la.cas: left out: a duplicate of COPY.cas\n"
        "COPY.cas: " +
        std::string(done) +
        "\n"
        "    COPY\n"
        "    COPY.cas\n"
        "    5\n"
        "GAME.CAS: left out: already in the catalogue: " +
        game +
        " (line 1)\n"
        "\xC5\xB5.cas: left out: the name holds U+0175, which code page 1250 lacks\n"
        "\xE2\x82\xAC \xC5\x91.cas: " +
        std::string(done) + "\n    " + euro + "\n    " + euro +
        ".cas\n"
        "    9\n" +
        add_path("broken/EMPTY.CAS") + ": left out: the file is empty\n" +
        add_path("broken/SHORT.CAS") +
        ": left out: cut short: the header declares 272 bytes, the file has 145\n"
        "7 images: 2 " +
        std::string(done) + ", 1 already in the catalogue, 1 duplicate, 3 left out\n");
  };

  RunOptions utf8;
  // Only on Linux does the locale decide how names are shown, so only there is it set. The --apply
  // run below leaves it out and so covers the other form.
  if (!windows_add()) utf8.locale = "C.UTF-8";
  const Outcome dry = add(box, {"--recursive"}, utf8);
  EXPECT_EQ(dry.out, expected("would be added", true));
  EXPECT_EQ(dry.err, keeps_no_copy());
  // The status is 1 because of the three images left out for a fault. Known images and duplicates
  // alone leave it at 0, as AReadOnlyCatalogueServesWhenNothingIsAdded shows for a known one.
  EXPECT_EQ(dry.status, 1);
  EXPECT_EQ(box.read("quernixa.txt"), old);

  const Outcome applied = add(box, {"--apply", "--recursive"});
  // The two records add 19 and 17 bytes: COPY gives 6 + 10 + 3, the euro name 5 + 9 + 3, and 22 +
  // 36 = 58.
  EXPECT_EQ(applied.out,
            expected("added", windows_add()) +
                add_lines("quernixa.txt: 22 bytes before the append, 58 bytes after\n"));
  EXPECT_EQ(applied.err, keeps_no_copy());
  EXPECT_EQ(applied.status, 1);
  // The old bytes must still stand in front unchanged: records are only appended, in the order in
  // which the report lists them.
  EXPECT_EQ(box.read("quernixa.txt"),
            old + "COPY\r\nCOPY.cas\r\n5\r\n\x80 \xF5\r\n\x80 \xF5.cas\r\n9\r\n");

  // Now everything is known, the duplicate too.
  const Outcome again = add(box, {"--recursive"});
  // The four known ones are GAME.CAS, COPY.cas, its duplicate and the euro name. The three faulty
  // images are left out again, since nothing about them has changed.
  EXPECT_TRUE(again.out.ends_with(add_lines(
      "7 images: 0 would be added, 4 already in the catalogue, 0 duplicates, 3 left out\n")))
      << again.out;

  // quernix.exe names the accented images in the ANSI code page (AddOnWindows has them).
  const Outcome scan = run(box, {windows_program() ? "COPY.cas" : "*.cas"}, "");
  EXPECT_EQ(scan.status, 0);
  const std::string bomb = "Bomb\xC3\xA1z\xC3\xB3 B\xC3\xA9la.cas";
  // A lookup goes by raw CRC and size, so both images with payload \x05 are expected under the one
  // COPY record.
  std::vector<std::string> reports = {fixtures::found("COPY.cas", "COPY", "COPY.cas", "5")};
  if (!windows_program()) {
    // The record's first line is shown in code page 852, its second as it is stored: the same
    // letter is \xF5 in the record and \x8B on the screen. The euro sign, which 852 lacks, keeps
    // its byte \x80.
    reports.insert(reports.end(),
                   {fixtures::found(bomb, "COPY", "COPY.cas", "5"),
                    fixtures::found("\xE2\x82\xAC \xC5\x91.cas", "\x80 \x8B", "\x80 \xF5.cas", "9"),
                    fixtures::not_found("\xC5\xB5.cas", 6)});
  }
  for (const std::string& report : reports) {
    EXPECT_NE(scan.out.find(report), std::string::npos) << report << "\nin\n" << scan.out;
  }
}

// On Windows the names come from the system in wide characters and go into the catalogue in
// code page 1250 exactly: a letter it lacks leaves the image out, never a near letter. In the
// Hungarian locale (ANSI 1250) quernix.exe then finds every record by the name it is given.
TEST_F(Add, OnWindowsNamesGoIntoCodePage1250Exactly) {
  // Both programs must be the Windows builds, since the test follows a name from quernix-add into
  // the record and on to quernix.exe.
  if (!windows_add() || !windows_program()) GTEST_SKIP() << "the Windows programs' code pages";
  const HungarianLocale hungarian(box);
  if (hungarian.empty()) GTEST_SKIP() << hungarian.why();
  box.write("Bomb\xC3\xA1z\xC3\xB3 B\xC3\xA9la.cas", fixtures::cas_image(1, 17, "\x05"));
  box.write("\xC5\x90rj\xC3\xA1rat.cas", fixtures::cas_image(1, 17, "\x06"));
  box.write("\xC5\xB5.cas", fixtures::cas_image(1, 17, "\x08"));  // best fit would say w
  box.write("\xE2\x82\xAC \xC5\xB1.cas", fixtures::cas_image(1, 17, "\x09"));
  // The three records take 35, 25 and 17 bytes, so the report must say 77 bytes after the append.
  // The size is computed from this text, so a changed name needs no second edit.
  const std::string grown =
      "Bomb\xE1z\xF3 B\xE9la\r\nBomb\xE1z\xF3 B\xE9la.cas\r\n5\r\n"
      "\xD5rj\xE1rat\r\n\xD5rj\xE1rat.cas\r\n6\r\n"
      "\x80 \xFB\r\n\x80 \xFB.cas\r\n9\r\n";
  RunOptions options;
  options.locale = "hu_HU.UTF-8";
  const Outcome added = add(box, {"--apply"}, options);
  // The line ends are written out as \r\n here, without add_lines, because the test runs only
  // against the Windows build.
  EXPECT_EQ(added.out,
            "Bomb\xC3\xA1z\xC3\xB3 B\xC3\xA9la.cas: added\r\n"
            "    Bomb\xC3\xA1z\xC3\xB3 B\xC3\xA9la\r\n"
            "    Bomb\xC3\xA1z\xC3\xB3 B\xC3\xA9la.cas\r\n"
            "    5\r\n"
            "\xC5\x90rj\xC3\xA1rat.cas: added\r\n"
            "    \xC5\x90rj\xC3\xA1rat\r\n"
            "    \xC5\x90rj\xC3\xA1rat.cas\r\n"
            "    6\r\n"
            "\xC5\xB5.cas: left out: the name holds U+0175, which code page 1250 lacks\r\n"
            "\xE2\x82\xAC \xC5\xB1.cas: added\r\n"
            "    \xE2\x82\xAC \xC5\xB1\r\n"
            "    \xE2\x82\xAC \xC5\xB1.cas\r\n"
            "    9\r\n"
            "4 images: 3 added, 0 already in the catalogue, 0 duplicates, 1 left out\r\n"
            "quernixa.txt: 0 bytes before the append (created), " +
                std::to_string(grown.size()) + " bytes after\r\n");
  EXPECT_EQ(added.err, keeps_no_copy());
  EXPECT_EQ(added.status, 1);
  EXPECT_EQ(box.read("quernixa.txt"), grown);

  const Outcome scan = run(box, {"*.cas"}, "");
  EXPECT_EQ(scan.status, 0);
  // Three forms meet in each report: the file name as given in ANSI 1250, the record's first line
  // in code page 852, and its second line as stored. Thus \xD5 becomes \x8A only in the middle
  // one. The last name looks alike in all of them because its letter is \xFB in both code pages.
  for (const std::string& report :
       {fixtures::found("Bomb\xE1z\xF3 B\xE9la.cas", "Bomb\xA0z\xA2 B\x82la",
                        "Bomb\xE1z\xF3 B\xE9la.cas", "5"),
        fixtures::found("\xD5rj\xE1rat.cas", "\x8Arj\xA0rat", "\xD5rj\xE1rat.cas", "6"),
        fixtures::found("\x80 \xFB.cas", "\x80 \xFB", "\x80 \xFB.cas", "9")}) {
    EXPECT_NE(scan.out.find(report), std::string::npos) << report << "\nin\n" << scan.out;
  }
}

// `catalogue` is written only when `exists` is true, which keeps an empty catalogue apart from a
// missing one. `grown` is the whole file expected after --apply, not just the new record.
struct LineEndCase {
  std::string label;
  bool exists = true;
  std::string catalogue;
  std::string grown;
};

// GoogleTest finds this overload by the argument's type and prints the label, where it would
// otherwise dump the object's bytes.
void PrintTo(const LineEndCase& c, std::ostream* os) { *os << c.label; }

class AddLineEnds : public testing::TestWithParam<LineEndCase> {
 protected:
  Sandbox box;
};

// The dry run and the --apply run share one sandbox, so the dry run must leave the catalogue as it
// was, or the grown bytes would not match.
TEST_P(AddLineEnds, RecordsTakeTheFirstLineEnd) {
  const LineEndCase& c = GetParam();
  if (c.exists) box.write("quernixa.txt", c.catalogue);
  box.write("NEW.CAS", new_image());
  const std::string lines = "NEW.CAS: would be added\n    NEW\n    NEW.CAS\n    7\n";
  const Outcome dry = add(box, {});
  EXPECT_EQ(dry.out, add_lines(lines + "1 image: 1 would be added, 0 already in the catalogue, "
                                       "0 duplicates, 0 left out\n"));
  EXPECT_EQ(dry.status, 0);
  // A dry run may not create the missing catalogue, nor remove one that exists.
  EXPECT_EQ(box.exists("quernixa.txt"), c.exists);
  const Outcome applied = add(box, {"--apply"});
  EXPECT_EQ(applied.err, keeps_no_copy());
  EXPECT_EQ(applied.status, 0);
  EXPECT_EQ(box.read("quernixa.txt"), c.grown);
  const Outcome scan = run(box, {"NEW.CAS"}, "");
  // Comparing the bytes does not show that a lookup splits them into the same lines, so quernix
  // itself has to find the record.
  EXPECT_NE(scan.out.find(fixtures::found("NEW.CAS", "NEW", "NEW.CAS", "7")), std::string::npos)
      << scan.out;
}

// The first line end decides for the new record. A last line without one is closed first: "384"
// gets its \n, and only then does NEW begin, else the two would run together. With no line end to
// follow, in an empty or a missing catalogue, \r\n is used. The labels become test names, so they
// must be unique and hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, AddLineEnds,
    testing::Values(LineEndCase{"CrLf", true, fixtures::catalogue({kGame}),
                                fixtures::catalogue({kGame}) + new_record("\r\n")},
                    LineEndCase{"Lf", true, fixtures::catalogue({kGame}, "\n"),
                                fixtures::catalogue({kGame}, "\n") + new_record("\n")},
                    LineEndCase{"LoneCr", true, fixtures::catalogue({kGame}, "\r"),
                                fixtures::catalogue({kGame}, "\r") + new_record("\r")},
                    LineEndCase{"LastLineUnterminated", true, "J\nGAME.CAS\n384",
                                "J\nGAME.CAS\n384\n" + new_record("\n")},
                    LineEndCase{"Empty", true, "", new_record("\r\n")},
                    LineEndCase{"Missing", false, "", new_record("\r\n")}),
    [](const auto& p) { return p.param.label; });

// Holds a read lock on a file, as a lookup of quernix does while it reads the catalogue.
class ReadLock {
 public:
  // The zeroed struct makes the lock cover the whole file and leaves l_pid at 0, which open file
  // description locks require. Such a lock belongs to the open file, not to the process, so
  // O_CLOEXEC matters: a started program that inherited the descriptor would keep the lock alive.
  // F_OFD_SETLK fails at once where it would have to wait.
  ReadLock(const Sandbox& box, const fs::path& name)
      : fd_(::open((box.work() / name).c_str(), O_RDONLY | O_CLOEXEC)) {
    struct flock lock = {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    if (fd_ < 0 || ::fcntl(fd_, F_OFD_SETLK, &lock) != 0) throw std::runtime_error("read lock");
  }
  // A copy would close the same descriptor a second time.
  ReadLock(const ReadLock&) = delete;
  ReadLock& operator=(const ReadLock&) = delete;
  // Closing the only descriptor of the open file also drops its lock.
  ~ReadLock() { ::close(fd_); }

 private:
  int fd_;
};

// A refused run: status 2, the reason on standard error, nothing written, in a dry run and with
// --apply alike.
struct Refusal {
  // The label is shown on failure and, stripped to letters and digits, names the test, so two
  // labels may not differ in punctuation alone.
  std::string label;
  std::function<void(const Sandbox&)> setup;
  std::vector<std::string> args;
  std::string err;
  // Root may pass over permission bits, so cases that rely on them need a run without root's
  // rights.
  bool unprivileged = false;
  std::string linux_only = {};   // why Windows cannot show it, when it cannot
  std::string windows_err = {};  // the words on Windows, where they differ
};

constexpr const char* kLinksLookPlain = "Unix symbolic links look like plain files to Windows";
constexpr const char* kNoSuchKind = "a Windows folder holds no FIFO, socket or device";
constexpr const char* kPermissions = "permission bits are a Linux matter";

// This is built from kGame, which must stay above it: objects of one source file are initialized
// in the order of their definitions.
const std::string kOld = fixtures::catalogue({kGame});

std::vector<Refusal> refusals() {
  // Builds the common shape of a refusal. The unknown option does not use it, because its message
  // names no file and ends differently.
  const auto refused = [](std::string_view name, std::string_view why) {
    return "quernix-add: " + std::string(name) + ": " + std::string(why) + "; nothing written\n";
  };
  const auto old = [](const Sandbox& box) { box.write("quernixa.txt", kOld); };
  const std::optional<std::string> block = block_device();  // else /dev/zero once more
  return {
      {"a Ctrl-Z",
       [](const Sandbox& box) { box.write("quernixa.txt", kOld + "\x1A"); },
       {},
       refused("quernixa.txt",
               "a Ctrl-Z on line 4 ends the catalogue for every lookup, so no record after it "
               "would be found")},
      {"a stray empty line",
       [](const Sandbox& box) { box.write("quernixa.txt", kOld + "\r\n"); },
       {},
       refused("quernixa.txt",
               "4 lines, not a multiple of three: the record that begins on line 4 is cut "
               "short, and every record after it would be read out of step")},
      {"a symbolic link",
       [](const Sandbox& box) {
         // The target has a name of its own, so that WritesNothing can check that the run did not
         // write through the link.
         box.write("real.txt", kOld);
         fs::create_symlink("real.txt", box.work() / "quernixa.txt");
       },
       {},
       refused("quernixa.txt", "a symbolic link; the catalogue is never written through a link"),
       false,
       kLinksLookPlain},
      {"a dangling symbolic link",
       [](const Sandbox& box) { fs::create_symlink("real.txt", box.work() / "quernixa.txt"); },
       {},
       refused("quernixa.txt", "a symbolic link; the catalogue is never written through a link"),
       false,
       kLinksLookPlain},
      {"a folder",
       [](const Sandbox& box) { box.make_directory("quernixa.txt"); },
       {},
       refused("quernixa.txt", "not a regular file")},
      // Looked at, never opened: a FIFO would block the run, a device could wake.
      {"a FIFO",
       [](const Sandbox& box) { box.make_fifo("quernixa.txt"); },
       {},
       refused("quernixa.txt", "not a regular file"),
       false,
       kNoSuchKind},
      {"a character device",
       [](const Sandbox&) {},
       {"--catalogue", "/dev/zero"},
       refused("/dev/zero", "not a regular file"),
       false,
       kNoSuchKind},
      {"a socket",
       [](const Sandbox& box) { ASSERT_TRUE(make_socket(box, "quernixa.txt")); },
       {},
       refused("quernixa.txt", "not a regular file"),
       false,
       kNoSuchKind},
      {"hard-linked",
       [&](const Sandbox& box) {
         old(box);
         // The second name raises the link count to the 2 that the message states.
         fs::create_hard_link(box.work() / "quernixa.txt", box.work() / "other.txt");
       },
       {},
       refused("quernixa.txt", "has 2 hard links; only a file with one is grown")},
      {"read-only",
       [&](const Sandbox& box) {
         old(box);
         box.make_read_only("quernixa.txt");
       },
       {},
       refused("quernixa.txt", "read-only (no write permission)"),
       false,
       {},
       refused("quernixa.txt", "read-only (its read-only attribute is set)")},
      {"not writable for the user",
       old,
       {},
       refused("quernixa.txt", "cannot be written (Permission denied)"),
       true,
       kPermissions},
      {"unreadable",
       [&](const Sandbox& box) {
         old(box);
         fs::permissions(box.work() / "quernixa.txt", fs::perms::none);
       },
       {},
       refused("quernixa.txt", "cannot be read (Permission denied)"),
       true,
       kPermissions},
      {"cannot be created",
       [](const Sandbox&) {},
       {"--catalogue", "nowhere/quernixa.txt"},
       refused("nowhere/quernixa.txt", "cannot be created (No such file or directory)"),
       false,
       {},
       refused("nowhere/quernixa.txt", "cannot be created (Path not found.)")},
      {"a block device",
       [](const Sandbox&) {},
       {"--catalogue", block.value_or("/dev/zero")},
       refused(block.value_or("/dev/zero"), "not a regular file"),
       false,
       kNoSuchKind},
      {"unknown option",
       old,
       {"--force"},
       "quernix-add: --force: no such option (see quernix-add --help)\n"},
  };
}

void PrintTo(const Refusal& c, std::ostream* os) { *os << c.label; }

class AddRefusal : public testing::TestWithParam<Refusal> {};

// Each case is run twice, and both runs must give the same words and status: a dry run has to
// foresee every refusal that --apply would meet.
TEST_P(AddRefusal, WritesNothing) {
  const Refusal& c = GetParam();
  if (windows_add() && !c.linux_only.empty()) GTEST_SKIP() << c.linux_only;
  for (const bool apply : {false, true}) {
    SCOPED_TRACE(c.label + (apply ? ", --apply" : ", dry run"));
    // A new sandbox for each pass keeps whatever the dry run might have done from affecting the
    // --apply run.
    Sandbox case_box;
    // There must be something to add: with nothing to append, a catalogue that is read-only is
    // accepted, and that refusal would not appear.
    case_box.write("NEW.CAS", new_image());
    c.setup(case_box);
    const fs::path catalogue = case_box.work() / "quernixa.txt";
    // Only a regular file is read, because opening a FIFO without a writer would block the test.
    // Everything else counts as empty here.
    const std::string before = fs::is_regular_file(catalogue) ? case_box.read("quernixa.txt") : "";
    // This tells the link with a target from the dangling one. In the first the target must keep
    // its bytes, in the second it must not come into being.
    const bool target_existed = case_box.exists("real.txt");
    RunOptions options;
    options.unprivileged = c.unprivileged;
    const Outcome outcome = add(case_box, apply ? with_apply(c.args) : c.args, options);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err,
              add_lines(windows_add() && !c.windows_err.empty() ? c.windows_err : c.err));
    EXPECT_EQ(outcome.status, 2);
    if (fs::is_regular_file(catalogue) && !fs::is_symlink(catalogue)) {
      // The unreadable case took away every permission, so the owner's read right is given back
      // before the bytes are compared.
      fs::permissions(catalogue, fs::perms::owner_read, fs::perm_options::add);
      EXPECT_EQ(case_box.read("quernixa.txt"), before);
    }
    // Nothing is written through a link, nor created at its end.
    EXPECT_EQ(case_box.exists("real.txt"), target_existed);
    if (target_existed) {
      EXPECT_EQ(case_box.read("real.txt"), kOld);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, AddRefusal, testing::ValuesIn(refusals()),
                         [](const testing::TestParamInfo<Refusal>& param) {
                           // GoogleTest takes only letters, digits and underscores in a test name,
                           // so "a Ctrl-Z" becomes "aCtrlZ". The cast is needed because
                           // std::isalnum is undefined for a negative char.
                           std::string name;
                           for (const char c : param.param.label) {
                             if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                           }
                           return name;
                         });

// A catalogue that cannot be written is still read when there is nothing to add.
TEST_F(Add, AReadOnlyCatalogueServesWhenNothingIsAdded) {
  box.write("quernixa.txt", kOld);
  box.make_read_only("quernixa.txt");
  box.write("GAME.CAS", fixtures::game_image());
  for (const bool apply : {false, true}) {
    // The dry run gets an empty list, the other only --apply. Both must succeed, since no write
    // access is needed when the only image is known.
    const Outcome outcome = add(box, apply ? with_apply({}) : std::vector<std::string>{});
    EXPECT_EQ(outcome.out,
              add_lines("GAME.CAS: left out: already in the catalogue: " +
                        std::string(windows_add() ? "J\xC3\xA1t\xC3\xA9k" : "J\xE1t\xE9k") +
                        " (line 1)\n"
                        "1 image: 0 " +
                        std::string(apply ? "added" : "would be added") +
                        ", 1 already in the catalogue, 0 duplicates, 0 left out\n"));
    // No notice that the catalogue keeps no copy is expected here, for no record is to be
    // appended.
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, 0);
  }
  EXPECT_EQ(box.read("quernixa.txt"), kOld);
}

// The two kinds must be told apart by quernix-add: each has a refusal text of its own.
enum class Holding { Writer, Lookup };

// Holds the catalogue as another writer, or a lookup reading it, does on the system of the
// program under test: a lock on Linux; on Windows an open that shares only reading, by a
// program of its own (hold.exe), which lets go when its standard input ends.
class Holder {
 public:
  // Fills exactly one of the three optionals, and the file is held for as long as this object
  // lives. On Windows available() has to be asked first, since a null QUERNIX_HOLDER cannot become
  // a std::string.
  Holder(const Sandbox& box, Holding how) {
    if (!windows_add()) {
      if (how == Holding::Writer) {
        writer_.emplace(box, "quernixa.txt");
      } else {
        lookup_.emplace(box, "quernixa.txt");
      }
      return;
    }
    RunOptions options;
    options.command = {"wine", std::getenv("QUERNIX_HOLDER")};
    options.capture = "holder";
    windows_.emplace(
        box, std::vector<std::string>{how == Holding::Writer ? "write" : "read", "quernixa.txt"},
        options);
    // Without this wait quernix-add could start before hold.exe has the file open, and would then
    // find the catalogue free.
    if (!windows_->wait_for_output("held\r\n")) throw std::runtime_error("hold.exe holds nothing");
  }
  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;
  // On Windows the file is let go before the next run starts.
  ~Holder() {
    if (windows_) windows_->finish();
  }

  // Linux needs no helper program, so there the answer is yes whatever the environment holds.
  static bool available() { return !windows_add() || std::getenv("QUERNIX_HOLDER") != nullptr; }

 private:
  std::optional<WriteLock> writer_;
  std::optional<ReadLock> lookup_;
  std::optional<Running> windows_;
};

// Another writer, or a lookup reading at that moment: refused at once, never waited for.
TEST_F(Add, RefusesAHeldCatalogue) {
  if (!Holder::available()) GTEST_SKIP() << "no hold.exe beside the Windows build";
  box.write("quernixa.txt", kOld);
  box.write("NEW.CAS", new_image());
  // A dry run is refused too, even though it would write nothing.
  for (const bool apply : {false, true}) {
    const std::vector<std::string> args = apply ? with_apply({}) : std::vector<std::string>{};
    {
      // The inner blocks end each holder before the next one starts. If the writer were still
      // there, the lookup could not take its lock, and the two messages could not be told apart.
      const Holder writer(box, Holding::Writer);
      const Outcome outcome = add(box, args);
      EXPECT_EQ(outcome.err,
                add_lines("quernix-add: quernixa.txt: held by another program that writes it; "
                          "nothing written\n"));
      EXPECT_EQ(outcome.status, 2);
    }
    {
      const Holder lookup(box, Holding::Lookup);
      const Outcome outcome = add(box, args);
      EXPECT_EQ(outcome.err,
                add_lines("quernix-add: quernixa.txt: being read by a lookup at this moment; "
                          "nothing written\n"));
      EXPECT_EQ(outcome.status, 2);
    }
    EXPECT_EQ(box.read("quernixa.txt"), kOld);
  }
  // Let go, the catalogue is grown.
  EXPECT_EQ(add(box, {"--apply"}).status, 0);
  EXPECT_EQ(box.read("quernixa.txt"), kOld + new_record("\r\n"));
}

// A write cut short by the file-size limit is cut back: nothing is half-added, and a catalogue
// the run created goes again.
TEST_F(Add, AShortWriteIsCutBack) {
  if (windows_add()) GTEST_SKIP() << "the file-size limit is set through Linux";
  box.write("NEW.CAS", new_image());
  RunOptions limited;
  // A file-size limit applies to regular files, not to pipes, so the report and the message arrive
  // whole even under a limit of 5 bytes.
  limited.stdout_to = Output::Pipe;
  limited.stderr_to = Output::Pipe;
  const std::string not_added =
      "NEW.CAS: not added\n    NEW\n    NEW.CAS\n    7\n"
      "1 image: 1 not added, 0 already in the catalogue, 0 duplicates, 0 left out\n";

  // The file starts empty, so 5 of the record's 17 bytes fit.
  limited.file_size_limit = 5;
  const Outcome created = add(box, {"--apply"}, limited);
  EXPECT_EQ(created.out, not_added);
  EXPECT_EQ(created.err,
            "quernix-add: quernixa.txt: the system took only 5 of 17 bytes (a full disk or a "
            "file-size limit); cut back, nothing added\n");
  EXPECT_EQ(created.status, 1);
  // The run made this catalogue itself, so cutting back means removing it, not leaving an empty
  // file.
  EXPECT_FALSE(box.exists("quernixa.txt"));

  box.write("quernixa.txt", kOld);
  // The old 22 bytes and 10 more may stand, so the append stops at 32 of 39 bytes and must be cut
  // back to 22.
  limited.file_size_limit = kOld.size() + 10;
  const Outcome grown = add(box, {"--apply"}, limited);
  EXPECT_EQ(grown.out, not_added);
  EXPECT_EQ(grown.err,
            "quernix-add: quernixa.txt: the system took only 10 of 17 bytes (a full disk or a "
            "file-size limit); cut back, nothing added\n");
  EXPECT_EQ(grown.status, 1);
  EXPECT_EQ(box.read("quernixa.txt"), kOld);
}

TEST_F(Add, AMissingPathIsLeftOutAndTheOthersGoOn) {
  // In the system's words.
  const std::string missing = windows_add() ? "nothing: left out: not found (File not found.)\n"
                                            : "nothing: left out: not found (No such file or "
                                              "directory)\n";
  // Nothing to add: no catalogue is made.
  const Outcome nothing = add(box, {"--apply", "nothing"});
  // The missing path counts as an image left out, so the total is 1 although no file was read.
  EXPECT_EQ(nothing.out,
            add_lines(missing +
                      "1 image: 0 added, 0 already in the catalogue, 0 duplicates, 1 left out\n"));
  EXPECT_EQ(nothing.status, 1);
  EXPECT_FALSE(box.exists("quernixa.txt"));
  box.write("NEW.CAS", new_image());
  // The "--" ends the options. The missing path comes first, to show that the run goes on past it,
  // though the status stays 1.
  const Outcome outcome = add(box, {"--apply", "--", "nothing", "NEW.CAS"});
  EXPECT_EQ(outcome.out,
            add_lines(missing +
                      "NEW.CAS: added\n    NEW\n    NEW.CAS\n    7\n"
                      "2 images: 1 added, 0 already in the catalogue, 0 duplicates, 1 left out\n"
                      "quernixa.txt: 0 bytes before the append (created), 17 bytes after\n"));
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(box.read("quernixa.txt"), new_record("\r\n"));
}

// The report is the user's account of what was added: losing it is no success, and a closed
// standard output never makes the catalogue receive it.
TEST_F(Add, AReportThatCannotBeWrittenIsNoSuccess) {
  box.write("NEW.CAS", new_image());
  for (const Output where : {Output::DevFull, Output::Closed}) {
    // Wine gives a program started without a stream a handle of its own.
    if (windows_add() && where == Output::Closed) continue;
    // The first pass has already appended NEW.CAS. Restoring the old catalogue makes the image new
    // again and the sizes 22 and 39 true in both passes.
    box.write("quernixa.txt", kOld);
    RunOptions options;
    options.stdout_to = where;
    const Outcome outcome = add(box, {"--apply"}, options);
    // What was appended is said first: the report that would have said it is lost.
    EXPECT_EQ(outcome.err,
              keeps_no_copy() +
                  add_lines("quernix-add: quernixa.txt: 1 record appended, 22 bytes before the "
                            "append, 39 bytes after; standard output: the report could not be "
                            "written\n"));
    EXPECT_EQ(outcome.status, 1);
    // With standard output closed, the next file opened could be given descriptor 1, and the
    // report would land in it. The exact comparison shows that the catalogue received the record
    // and nothing else.
    EXPECT_EQ(box.read("quernixa.txt"), kOld + new_record("\r\n"));
  }
}

class AddSameFile : public testing::TestWithParam<SameFileCase> {};

// A file reached twice is one image: neither a duplicate of itself nor known twice.
TEST_P(AddSameFile, IsOneImage) {
  // `fresh` says whether the case also reaches the new image, and under which path it is reported.
  // Without it only the known game is counted, nothing is appended, and no notice or size line is
  // expected.
  const SameFileCase& c = GetParam();
  Sandbox box;
  same_file_collection(box);
  c.setup(box);
  std::vector<std::string> args = {"--apply"};
  // After "--" the case's arguments are taken as paths only. With no arguments it is left out, and
  // the run takes the sandbox folder.
  if (!c.args.empty()) args.emplace_back("--");
  args.insert(args.end(), c.args.begin(), c.args.end());
  const Outcome outcome = add(box, args);
  std::string out = add_path(c.game) + ": left out: already in the catalogue: Game (line 1)\n";
  if (c.fresh) out += add_path(*c.fresh) + ": added\n    new\n    new.cas\n    7\n";
  out += c.fresh ? "2 images: 1 added" : "1 image: 0 added";
  out += ", 1 already in the catalogue, 0 duplicates, 0 left out\n";
  // The record new, new.cas, 7 takes 17 bytes with its \r\n ends, so 21 grows to 38. An image
  // counted twice would change the totals above.
  if (c.fresh) out += "quernixa.txt: 21 bytes before the append, 38 bytes after\n";
  EXPECT_EQ(outcome.out, add_lines(out));
  EXPECT_EQ(outcome.err, c.fresh ? keeps_no_copy() : "");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(box.read("quernixa.txt"),
            fixtures::catalogue({kSameFileGame}) + (c.fresh ? "new\r\nnew.cas\r\n7\r\n" : ""));
}

INSTANTIATE_TEST_SUITE_P(Cases, AddSameFile, testing::ValuesIn(same_file_cases()),
                         [](const testing::TestParamInfo<SameFileCase>& param) {
                           return param.param.label;
                         });

TEST_F(Add, HelpAndVersion) {
  const Outcome help = add(box, {"--help"});
  EXPECT_TRUE(help.out.starts_with(add_lines(kUsage))) << help.out;
  EXPECT_EQ(help.status, 0);
  const Outcome version = add(box, {"--version"});
  // QUERNIX_VERSION must expand to a string literal, because it is joined here to the literals on
  // either side.
  EXPECT_EQ(version.out, add_lines("quernix-add " QUERNIX_VERSION "\n"));
  EXPECT_EQ(version.status, 0);
  // Neither option may go on to the normal work, which could create a catalogue.
  EXPECT_FALSE(box.exists("quernixa.txt"));
}

}  // namespace
}  // namespace e2e
