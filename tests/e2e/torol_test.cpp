// quernix-torol: acts on the delete batch, re-checking every file it names; the Windows build
// under Wine too, where Wine can show the case.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "e2e/harness.h"
#include "e2e/torol_cases.h"
#include "support/fixtures.h"
#include "support/report_texts.h"

namespace e2e {
namespace {
namespace fs = std::filesystem;

// Runs quernix-torol as a separate program on small folders and compares its report, exit status
// and the files left behind with exact expectations. A test starts from the folder that
// make_folder lays out, adds a delete batch, either a fixed text or one written by a real scan,
// and then calls torol. Refusals of the whole run and refusals of single lines are tables of
// cases, and each row that runs gets a folder of its own. Status 0 means that everything asked for
// was done, 1 that a file was left alone or the report was lost after the work, 2 that the run was
// refused.
constexpr std::string_view kNoWindowsName =
    "Wine gives a Unix name that is no UTF-8 no Windows name of its own";
// Compared only as the beginning of the help text, so the lines after it may change freely while
// this one must match to the byte.
constexpr std::string_view kUsage =
    "Usage: quernix-torol [--apply | --move-to DIR | --trash] [--keep-in LIBRARY] [--by-crc]\n";

// GoogleTest builds a new fixture object for every test, so each test has its own box and nothing
// a run deletes or moves carries over to the next one.
class Torol : public testing::Test {
 protected:
  // A skip raised here returns before make_folder and also keeps the test body from running. The
  // folder made here holds GAME.CAS, OTHER.CAS and the catalogue but no torol.bat, which is why
  // the tests write the batch themselves.
  void SetUp() override {
    if (mixed_run()) GTEST_SKIP() << kMixed;
    make_folder(box);
  }
  Sandbox box;
};

TEST_F(Torol, DryRunSaysWhatItWouldDoAndChangesNothing) {
  if (torol_on_windows()) GTEST_SKIP() << kNoWindowsName;
  // A second record of the same raw CRC names the third file.
  box.write("quernixa.txt", fixtures::catalogue({kGame, kOther, {"Harmadik", "\xE1%.CAS", "384"}}));
  // The same bytes as GAME.CAS, so both have raw CRC 384, and only the name tells the two
  // catalogue records apart.
  box.write("\xE1%.CAS", fixtures::game_image());
  // A batch file writes a percent sign doubled, so the program must turn %% back into % before it
  // looks for the file. The name's first byte is no valid UTF-8 by itself.
  const std::string batch = std::string(kBatch) + "DEL \"\xE1%%.CAS\"\n";
  box.write("torol.bat", batch);
  const Outcome outcome = torol(box, {});
  // The byte 0xE1 is reported as the four characters \xe1, while the percent sign appears once, as
  // in the file's real name. The total is 272 + 145 + 272 = 689 bytes.
  EXPECT_EQ(outcome.out,
            "line 1: GAME.CAS: would delete (272 bytes), named so in the catalogue\n"
            "line 2: OTHER.CAS: would delete (145 bytes), named so in the catalogue\n"
            "line 3: \\xe1%.CAS: would delete (272 bytes), named so in the catalogue\n"
            "3 lines: 3 would be deleted (689 bytes), 0 left alone\n");
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(box.read("GAME.CAS"), fixtures::game_image());
  EXPECT_EQ(box.read("OTHER.CAS"), other_image());
  EXPECT_TRUE(box.exists("\xE1%.CAS"));
  EXPECT_EQ(box.read("torol.bat"), batch);
}

TEST_F(Torol, ApplyDeletesWhatTheScanFound) {
  box.write("NEW.CAS", fixtures::cas_image(1, 17, "\x08"));  // not in the catalogue: no DEL line
  // The scan writes torol.bat here, so this test ties the two programs together: what one writes,
  // the other must accept. It is an ASSERT because the rest means nothing without that batch.
  ASSERT_EQ(run(box, {"*.CAS"}, "").status, 0);
  const std::string batch = box.read("torol.bat");
  const Outcome outcome = torol(box, {"--apply"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "");
  // Only the summary is compared, which leaves the order of the scan's lines open. Three images
  // lie in the folder but the batch has two lines, and 272 + 145 = 417 bytes.
  EXPECT_TRUE(outcome.out.ends_with("2 lines: 2 deleted (417 bytes), 0 left alone\n"))
      << outcome.out;
  EXPECT_FALSE(box.exists("GAME.CAS"));
  EXPECT_FALSE(box.exists("OTHER.CAS"));
  EXPECT_TRUE(box.exists("NEW.CAS"));
  EXPECT_EQ(box.read("torol.bat"), batch);
}

// Mode and times of the file, as mv keeps them.
void set_mode_and_time(const fs::path& path) {
  // A failed ASSERT returns from this helper only. The calling test goes on, but it is already
  // marked as failed.
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  // The first entry is the access time and the second the modification time. Its nanoseconds are
  // no multiple of 100, so a copy that rounds the time shows up where full precision is expected.
  const timespec times[2] = {{1'000'000'000, 0}, {1'100'000'000, 123'456'789}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Windows keeps no Unix mode, and its times are in steps of 100 ns (a copy keeps no more).
void expect_mode_and_time(const fs::path& path) {
  // The word struct is needed, because a function of the same name hides the type.
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0) << path;
  if (!torol_on_windows()) {
    // st_mode also holds the file type; the mask keeps the permission bits and the set-user,
    // set-group and sticky bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
  }
  EXPECT_EQ(st.st_mtim.tv_sec, 1'100'000'000);
  if (torol_on_windows()) {
    // In whole steps of 100 ns, 123'456'789 becomes 1'234'567, and the division drops the
    // remaining 89 ns on either side.
    EXPECT_EQ(st.st_mtim.tv_nsec / 100, 1'234'567);
  } else {
    EXPECT_EQ(st.st_mtim.tv_nsec, 123'456'789);
  }
}

TEST_F(Torol, MoveToPutsTheFilesIntoTheFolder) {
  box.make_directory("kept");
  box.write("torol.bat", kBatch);
  // Must come before the run. Only GAME.CAS gets the special mode and times, so it is the only
  // file checked for them afterwards.
  set_mode_and_time(box.work() / "GAME.CAS");
  const Outcome outcome = torol(box, {"--move-to", "kept"});
  EXPECT_EQ(outcome.out, "line 1: GAME.CAS: moved to " + in_folder("kept", "GAME.CAS") +
                             " (272 bytes), named so in the catalogue\n"
                             "line 2: OTHER.CAS: moved to " +
                             in_folder("kept", "OTHER.CAS") +
                             " (145 bytes), named so in the catalogue\n"
                             "2 lines: 2 moved (417 bytes), 0 left alone\n");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_FALSE(box.exists("GAME.CAS"));
  EXPECT_FALSE(box.exists("OTHER.CAS"));
  EXPECT_EQ(box.read("kept/GAME.CAS"), fixtures::game_image());
  EXPECT_EQ(box.read("kept/OTHER.CAS"), other_image());
  expect_mode_and_time(box.work() / "kept/GAME.CAS");
}

TEST_F(Torol, MoveToAnotherFileSystemCopiesThenRemoves) {
  const OtherFileSystem other(box);
  if (!other.folder()) GTEST_SKIP() << OtherFileSystem::kMissing;
  const fs::path& folder = *other.folder();
  box.write("torol.bat", kBatch);
  set_mode_and_time(box.work() / "GAME.CAS");
  // The folder is given with a slash at its end, and in_folder gets the same spelling, so the path
  // in the report is checked for this form of the argument too.
  const Outcome outcome = torol(box, {"--move-to", folder.string() + "/"});
  EXPECT_EQ(outcome.out, "line 1: GAME.CAS: moved to " +
                             in_folder(folder.string() + "/", "GAME.CAS") +
                             " (272 bytes), named so in the catalogue\n"
                             "line 2: OTHER.CAS: moved to " +
                             in_folder(folder.string() + "/", "OTHER.CAS") +
                             " (145 bytes), named so in the catalogue\n"
                             "2 lines: 2 moved (417 bytes), 0 left alone\n");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_FALSE(box.exists("GAME.CAS"));
  EXPECT_FALSE(box.exists("OTHER.CAS"));
  EXPECT_EQ(box.read(folder / "GAME.CAS"), fixtures::game_image());
  // A rename keeps mode and times by itself, but it cannot cross file systems. Here the file in
  // the folder is a new one, so this holds only if the program carries both over to the copy.
  expect_mode_and_time(folder / "GAME.CAS");
}

TEST_F(Torol, HelpAndVersion) {
  const Outcome help = torol(box, {"--help"});
  EXPECT_TRUE(help.out.starts_with(kUsage)) << help.out;
  EXPECT_EQ(help.status, 0);
  const Outcome version = torol(box, {"--version"});
  EXPECT_EQ(version.out, "quernix-torol 1.0.0\n");
  EXPECT_EQ(version.status, 0);
  // Neither option needs a batch: both end with status 0 in a folder without one, where --apply
  // would be refused with status 2.
  EXPECT_FALSE(box.exists("torol.bat"));
}

// The report is the user's only account of what went: losing it is no success, whatever was done.
TEST_F(Torol, AReportThatCannotBeWrittenIsNoSuccess) {
  box.write("torol.bat", kBatch);
  RunOptions full;
  full.stdout_to = Output::DevFull;
  const Outcome applied = torol(box, {"--apply"}, full);
  EXPECT_EQ(applied.err, "quernix-torol: standard output: the report could not be written\n");
  // Both files are gone by now, so the status has to say that something went wrong without
  // claiming that nothing was changed, which is what 2 stands for in the refusals below.
  EXPECT_EQ(applied.status, 1);
  EXPECT_FALSE(box.exists("GAME.CAS"));
  EXPECT_FALSE(box.exists("OTHER.CAS"));
  // Nothing but the text was asked for here, so losing it fails the whole run and the status is 2,
  // not 1.
  EXPECT_EQ(torol(box, {"--version"}, full).status, 2);
}

// A refused run: status 2, a reason on standard error, nothing changed.
struct Refusal {
  std::string label;
  // Runs after make_folder, on the case's own box. It may spoil the batch or the catalogue, but
  // GAME.CAS and OTHER.CAS must keep their bytes, since the test compares them after the run.
  std::function<void(const Sandbox&)> setup;
  std::vector<std::string> args;
  std::string err;
  // Set for the rows that take away read permission. Root reads a file whatever its mode, so under
  // root these rows would not be refused for the reason they expect.
  bool unprivileged = false;
  // Left empty, it means that err holds for both builds.
  std::string windows_err = {};  // where the Windows build says it otherwise
};

// The rest of a row's folder is kept in order so that the message can only come from what the row
// is about. The row with both actions, for example, makes the folder kept, or the refusal could be
// blamed on a missing directory. Messages about options point to --help; those about files end in
// "nothing changed".
std::vector<Refusal> refusals() {
  const auto with_batch = [](const Sandbox& box) { box.write("torol.bat", kBatch); };
  return {
      {"missing batch",
       [](const Sandbox&) {},
       {"--apply"},
       "quernix-torol: torol.bat: no such file (run the scan first); nothing changed\n"},
      {"batch a symbolic link",
       [](const Sandbox& box) {
         // The link leads to a batch that would be accepted under its own name, so the refusal has
         // to come from the link itself.
         box.write("real.bat", kBatch);
         fs::create_symlink("real.bat", box.work() / "torol.bat");
       },
       {"--apply"},
       "quernix-torol: torol.bat: a symbolic link, not a batch of the scan; nothing changed\n"},
      {"batch unreadable",
       [](const Sandbox& box) {
         box.write("torol.bat", kBatch);
         fs::permissions(box.work() / "torol.bat", fs::perms::none);
       },
       {"--apply"},
       "quernix-torol: torol.bat: cannot be read (Permission denied); nothing changed\n",
       true},
      {"batch with a second hard link",
       [](const Sandbox& box) {
         box.write("torol.bat", kBatch);
         // The second name raises the link count of torol.bat to 2, the number the message gives.
         fs::create_hard_link(box.work() / "torol.bat", box.work() / "copy.bat");
       },
       {"--apply"},
       "quernix-torol: torol.bat: has 2 hard links, not a batch of the scan; nothing changed\n"},
      {"batch a directory",
       [](const Sandbox& box) { box.make_directory("torol.bat"); },
       {"--apply"},
       "quernix-torol: torol.bat: not a regular file; nothing changed\n"},
      {"catalogue missing",
       [&](const Sandbox& box) {
         with_batch(box);
         fs::remove(box.work() / "quernixa.txt");
       },
       {"--apply"},
       "quernix-torol: quernixa.txt: the catalogue cannot be read (No such file or directory); "
       "nothing "
       "changed\n",
       false,
       "quernix-torol: quernixa.txt: the catalogue cannot be read (File not found.); nothing "
       "changed\n"},
      {"catalogue unreadable",
       [&](const Sandbox& box) {
         with_batch(box);
         fs::permissions(box.work() / "quernixa.txt", fs::perms::none);
       },
       {"--apply"},
       "quernix-torol: quernixa.txt: the catalogue cannot be read (Permission denied); nothing "
       "changed\n",
       true},
      {"unknown option",
       with_batch,
       {"--apply", "--force"},
       "quernix-torol: --force: no such option (see quernix-torol --help)\n"},
      {"recursive without a PATH",
       with_batch,
       {"--recursive", "--apply"},
       "quernix-torol: --recursive: needs a PATH (see quernix-torol --help)\n"},
      {"both actions",
       [&](const Sandbox& box) {
         with_batch(box);
         box.make_directory("kept");
       },
       {"--apply", "--move-to", "kept"},
       "quernix-torol: --move-to: not with --apply (see quernix-torol --help)\n"},
      {"no folder",
       with_batch,
       {"--move-to"},
       "quernix-torol: --move-to: needs a value (see quernix-torol --help)\n"},
      {"folder missing",
       with_batch,
       {"--move-to", "kept"},
       "quernix-torol: kept: not an existing directory; nothing changed\n"},
      {"folder a file",
       with_batch,
       {"--move-to", "GAME.CAS"},
       "quernix-torol: GAME.CAS: not an existing directory; nothing changed\n"},
  };
}

TEST_F(Torol, RefusesAndChangesNothing) {
  for (const Refusal& c : refusals()) {
    SCOPED_TRACE(c.label);
    // Wine starts no program for a user who does not own its prefix, and a Unix link is a plain
    // file to a Windows program.
    if (torol_on_windows() && (c.unprivileged || c.label == "batch a symbolic link")) continue;
    // A new folder for each row: one row removes the catalogue and others change permissions,
    // which would decide the outcome of the rows after them.
    Sandbox case_box;
    make_folder(case_box);
    c.setup(case_box);
    RunOptions options;
    options.unprivileged = c.unprivileged;
    const Outcome outcome = torol(case_box, c.args, options);
    // A refused run prints no report at all, not even a summary of zero files; the reason goes to
    // standard error alone.
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, torol_on_windows() && !c.windows_err.empty() ? c.windows_err : c.err);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(case_box.read("GAME.CAS"), fixtures::game_image());
    EXPECT_EQ(case_box.read("OTHER.CAS"), other_image());
  }
}

TEST_F(Torol, RefusesABatchThatARunningScanHolds) {
  Running scan(box, {});  // query mode holds torol.bat while it waits at its prompt
  // Without this wait the second program could start before the scan has taken hold of torol.bat,
  // and the result would depend on timing.
  ASSERT_TRUE(scan.wait_for_output(fixtures::kPrompt));
  const Outcome outcome = torol(box, {"--apply"});
  EXPECT_EQ(outcome.err, "quernix-torol: torol.bat: held by a running scan; nothing changed\n");
  EXPECT_EQ(outcome.status, 2);
  EXPECT_TRUE(box.exists("GAME.CAS"));
  // Gives the waiting scan its input only after the refusal was seen, so it held the batch all
  // through the other run. Its status 0 shows that the attempt did not disturb it.
  scan.send("384\n\n");
  EXPECT_EQ(scan.finish().status, 0);
}

// A name that is left alone: GAME.CAS on line 1 is deleted, line 2 is not acted on, and the
// files of the case are still there.
struct Hostile {
  std::string label;
  // Runs after the batch is written, so a row can change a file, the catalogue or a name that the
  // batch already relies on.
  std::function<void(const Sandbox&)> setup;
  std::string line;  // line 2 of the batch, with its line end
  std::string out;   // what is said about it
  // Paths relative to the work folder, which may also lead out of it, as ../x does. The list is
  // empty where no file should remain, as for a name that never existed or for GAME.CAS named
  // twice.
  std::vector<std::string> kept;
  std::string locked = {};  // a file that another program holds a write lock on
  // Where the Windows build says it otherwise; "" when it cannot be shown under Wine.
  std::optional<std::string> windows_out = std::nullopt;
};

std::vector<Hostile> hostile_cases() {
  const auto none = [](const Sandbox&) {};
  // This text names no file, because a line that does not parse yields no name that could be
  // reported. The four malformed rows at the end share it.
  const std::string malformed = "line 2: left alone: not a DEL line the scan writes";
  return {
      {"became a symbolic link",
       [](const Sandbox& box) {
         // The image stays whole under another name and the link leads to it, so its contents
         // would still be identified. Only a look at the link itself can refuse it, and both names
         // must survive.
         fs::rename(box.work() / "OTHER.CAS", box.work() / "REAL.CAS");
         fs::create_symlink("REAL.CAS", box.work() / "OTHER.CAS");
       },
       "DEL \"OTHER.CAS\"\r\n",
       "line 2: OTHER.CAS: left alone: a symbolic link",
       {"OTHER.CAS", "REAL.CAS"},
       {},
       ""},
      {"hard link",
       [](const Sandbox& box) {
         // HARD.CAS and OTHER.CAS are now two names of one file with a link count of 2. The batch
         // names only the first, and neither may go.
         fs::create_hard_link(box.work() / "OTHER.CAS", box.work() / "HARD.CAS");
       },
       "DEL \"HARD.CAS\"\r\n",
       "line 2: HARD.CAS: left alone: has 2 hard links",
       {"HARD.CAS", "OTHER.CAS"}},
      {"FIFO",
       [](const Sandbox& box) { box.make_fifo("PIPE.CAS"); },
       "DEL \"PIPE.CAS\"\r\n",
       "line 2: PIPE.CAS: left alone: not a regular file",
       {"PIPE.CAS"},
       {},
       ""},
      {"directory",
       [](const Sandbox& box) { box.make_directory("SUB.CAS"); },
       "DEL \"SUB.CAS\"\r\n",
       "line 2: SUB.CAS: left alone: not a regular file",
       {"SUB.CAS"},
       {},
       "line 2: SUB.CAS: left alone: a directory"},
      {"missing", none, "DEL \"GONE.CAS\"\r\n", "line 2: GONE.CAS: left alone: no such file", {}},
      {"changed file",
       [](const Sandbox& box) { box.write("OTHER.CAS", fixtures::cas_image(1, 17, "\x09")); },
       "DEL \"OTHER.CAS\"\r\n",
       "line 2: OTHER.CAS: left alone: not identified now: raw CRC 9 is not in quernixa.txt",
       {"OTHER.CAS"}},
      {"changed catalogue",
       [](const Sandbox& box) { box.write("quernixa.txt", fixtures::catalogue({kGame})); },
       "DEL \"OTHER.CAS\"\r\n",
       "line 2: OTHER.CAS: left alone: not identified now: raw CRC 7 is not in quernixa.txt",
       {"OTHER.CAS"}},
      {"short image",
       [](const Sandbox& box) { box.write("OTHER.CAS", other_image().substr(0, 144)); },
       "DEL \"OTHER.CAS\"\r\n",
       "line 2: OTHER.CAS: left alone: not identified now: cut short: the header declares 145 "
       "bytes, the file has 144",
       {"OTHER.CAS"}},
      {"no CAS image",
       [](const Sandbox& box) { box.write("OTHER.CAS", "plain text"); },
       "DEL \"OTHER.CAS\"\r\n",
       "line 2: OTHER.CAS: left alone: not identified now: not a CAS image: the first byte is not "
       "0x11",
       {"OTHER.CAS"}},
      {"read-only image",
       [](const Sandbox& box) { box.make_read_only("OTHER.CAS"); },
       "DEL \"OTHER.CAS\"\r\n",
       "line 2: OTHER.CAS: left alone: read-only (no write permission bit)",
       {"OTHER.CAS"},
       {},
       "line 2: OTHER.CAS: left alone: read-only (the read-only attribute)"},
      {"image locked by a writer",
       none,
       "DEL \"OTHER.CAS\"\r\n",
       "line 2: OTHER.CAS: left alone: cannot be opened for reading and writing, or another "
       "program holds a write lock on it",
       {"OTHER.CAS"},
       "OTHER.CAS",
       ""},
      {"outside the folder",
       [](const Sandbox& box) { box.write("../x", other_image()); },
       "DEL \"../x\"\r\n",
       "line 2: ../x: left alone: not a bare name of this folder",
       {"../x"}},
      {"the batch",
       none,
       "DEL \"torol.bat\"\r\n",
       "line 2: torol.bat: left alone: the batch itself",
       {"torol.bat"}},
      {"the catalogue",
       none,
       "DEL \"quernixa.txt\"\r\n",
       "line 2: quernixa.txt: left alone: the catalogue",
       {"quernixa.txt"}},
      {"repeated",
       none,
       "DEL \"GAME.CAS\"\r\n",
       "line 2: GAME.CAS: left alone: already handled in this batch (line 1)",
       {}},
      {"lone percent", none, "DEL \"OTHER%.CAS\"\r\n", malformed, {"OTHER.CAS"}},
      {"not a DEL line", none, "del \"OTHER.CAS\"\r\n", malformed, {"OTHER.CAS"}},
      {"quote in the name", none, "DEL \"OTHER.CAS\" \"x\"\r\n", malformed, {"OTHER.CAS"}},
      {"no line end", none, "DEL \"OTHER.CAS\"", malformed, {"OTHER.CAS"}},
  };
}

TEST_F(Torol, LeavesAloneWhatIsNoLongerSafeToRemove) {
  for (const Hostile& c : hostile_cases()) {
    SCOPED_TRACE(c.label);
    // Under Wine a Unix link is a plain file, a FIFO no file at all, and a POSIX lock unseen.
    if (torol_on_windows() && c.windows_out && c.windows_out->empty()) continue;
    // Three states meet here: no value means the same text on both platforms, an empty text was
    // skipped just above, and anything else replaces the usual text.
    const std::string& said = torol_on_windows() && c.windows_out ? *c.windows_out : c.out;
    Sandbox case_box;
    make_folder(case_box);
    const std::string batch = "DEL \"GAME.CAS\"\r\n" + c.line;
    case_box.write("torol.bat", batch);
    c.setup(case_box);
    // Declared outside the condition so that a lock, once taken, lasts through the run and the
    // checks to the end of this round. Rows without a locked file leave it empty.
    std::optional<WriteLock> lock;
    if (!c.locked.empty()) lock.emplace(case_box, c.locked);
    const Outcome outcome = torol(case_box, {"--apply"});
    EXPECT_EQ(outcome.out, "line 1: GAME.CAS: deleted (272 bytes), named so in the catalogue\n" +
                               said + "\n2 lines: 1 deleted (272 bytes), 1 left alone\n");
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_FALSE(case_box.exists("GAME.CAS"));
    for (const std::string& name : c.kept) {
      // symlink_status looks at the name itself and does not follow it, so a removed link is
      // noticed even if its target is still there.
      EXPECT_TRUE(fs::exists(fs::symlink_status(case_box.work() / name))) << name;
    }
    EXPECT_EQ(case_box.read("torol.bat"), batch);
  }
}

TEST_F(Torol, ADeviceIsNeverOpened) {
  if (torol_on_windows()) GTEST_SKIP() << "a Unix device is no file to a Windows program";
  // The null device's numbers: opening it would succeed, so only the look before opening
  // keeps it out.
  if (::mknod((box.work() / "NULL.CAS").c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
    GTEST_SKIP() << "making a device node needs root";
  }
  box.write("torol.bat", "DEL \"NULL.CAS\"\r\n");
  const Outcome outcome = torol(box, {"--apply"});
  EXPECT_EQ(outcome.out,
            "line 1: NULL.CAS: left alone: not a regular file\n"
            "1 line: 0 deleted (0 bytes), 1 left alone\n");
  EXPECT_EQ(outcome.status, 1);
  // The report alone would not prove that the node survived; this checks that the name is still
  // there and still a character device.
  EXPECT_TRUE(fs::is_character_file(box.work() / "NULL.CAS"));
}

TEST_F(Torol, ACatalogueLockedByAWriterIdentifiesNothing) {
  if (torol_on_windows()) GTEST_SKIP() << "a POSIX lock is not seen by a Windows program";
  box.write("torol.bat", kBatch);
  // The lock is held until the test ends, so it covers the whole run.
  const WriteLock lock(box, "quernixa.txt");
  const Outcome outcome = torol(box, {"--apply"});
  // Unlike a missing or unreadable catalogue, a locked one does not refuse the run: each line is
  // left alone with its own reason, and the status is 1 rather than 2.
  EXPECT_EQ(outcome.out,
            "line 1: GAME.CAS: left alone: not identified now: quernixa.txt cannot be read (stop "
            "5)\n"
            "line 2: OTHER.CAS: left alone: not identified now: quernixa.txt cannot be read (stop "
            "5)\n"
            "2 lines: 0 deleted (0 bytes), 2 left alone\n");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_TRUE(box.exists("GAME.CAS"));
  EXPECT_TRUE(box.exists("OTHER.CAS"));
}

TEST_F(Torol, ATakenNameInTheFolderIsLeftAlone) {
  box.make_directory("kept");
  // These bytes differ from the image on purpose: had the move replaced the file, the comparison
  // at the end would show it.
  box.write("kept/OTHER.CAS", "already here");
  box.write("torol.bat", kBatch);
  const Outcome outcome = torol(box, {"--move-to", "kept"});
  // GAME.CAS is moved although the next name is taken, so a clash costs only its own line: 1 moved
  // with 272 bytes, 1 left alone, status 1.
  EXPECT_EQ(outcome.out, "line 1: GAME.CAS: moved to " + in_folder("kept", "GAME.CAS") +
                             " (272 bytes), named so in the catalogue\n"
                             "line 2: OTHER.CAS: left alone: the name is taken in the folder\n"
                             "2 lines: 1 moved (272 bytes), 1 left alone\n");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(box.read("kept/OTHER.CAS"), "already here");
  EXPECT_EQ(box.read("OTHER.CAS"), other_image());
}

}  // namespace
}  // namespace e2e
