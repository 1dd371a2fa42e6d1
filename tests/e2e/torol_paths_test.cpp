// quernix-torol PATH...: the images of folders and files instead of the batch, each checked and
// acted on as a line of the batch is, in its own folder. A cut image is one line left alone,
// never the end of the run. Linux only.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "e2e/harness.h"
#include "e2e/torol_cases.h"
#include "support/fixtures.h"

namespace e2e {
namespace {
namespace fs = std::filesystem;

const fixtures::Record kDeep{"M\xE9ly", "DEEP.CAS", "9"};
// 145 bytes, raw CRC 9.
std::string deep_image() { return fixtures::cas_image(1, 17, "\x09"); }
// The game image cut in its data: 200 of the 272 bytes its header declares.
std::string cut_image() { return fixtures::game_image().substr(0, 200); }

constexpr const char* kCutLine =
    "left alone: not identified now: cut short: the header declares 272 bytes, the file has 200";

// The catalogue in the current folder; coll/ holds two identified images, a cut one between
// them in byte order and a file that is no image by its name; coll/sub/ one more image.
void make_collection(const Sandbox& box) {
  box.write("quernixa.txt", fixtures::catalogue({kGame, kOther, kDeep}));
  box.make_directory("coll");
  box.make_directory("coll/sub");
  box.write("coll/GAME.CAS", fixtures::game_image());
  box.write("coll/HALF.CAS", cut_image());
  box.write("coll/OTHER.CAS", other_image());
  box.write("coll/notes.txt", fixtures::game_image());
  box.write("coll/sub/DEEP.CAS", deep_image());
}

// The names in `folder`, sorted: no private directory may be left behind.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// quernix-torol on PATHs, spelt as a user of its system spells them: on Windows with `\`, which
// its report then shows throughout.
Outcome torol_paths(const Sandbox& box, std::vector<std::string> args, RunOptions options = {}) {
  for (std::string& arg : args) arg = system_paths(arg);
  return torol(box, args, std::move(options));
}

// What only the Linux program does with PATHs: a folder held while its images are acted on,
// through a private directory whose leftovers a later run puts back.
constexpr std::string_view kLinuxFolders =
    "on Windows the handle is the guard: no folder is held, nothing is set aside in it";

class TorolPaths : public testing::Test {
 protected:
  void SetUp() override {
    if (mixed_run()) GTEST_SKIP() << kMixed;
    make_collection(box);
  }
  // Nothing of the collection changed.
  void expect_untouched() const {
    EXPECT_EQ(box.read("coll/GAME.CAS"), fixtures::game_image());
    EXPECT_EQ(box.read("coll/HALF.CAS"), cut_image());
    EXPECT_EQ(box.read("coll/OTHER.CAS"), other_image());
    EXPECT_EQ(box.read("coll/sub/DEEP.CAS"), deep_image());
  }
  Sandbox box;
};

TEST_F(TorolPaths, ADryRunOverAFolderLeavesTheCutImageAloneAndGoesOn) {
  const Outcome outcome = torol_paths(box, {"coll"});
  EXPECT_EQ(outcome.out,
            system_paths(std::string("coll/GAME.CAS: would delete (272 bytes), named so in the "
                                     "catalogue\n"
                                     "coll/HALF.CAS: ") +
                         kCutLine +
                         "\n"
                         "coll/OTHER.CAS: would delete (145 bytes), named so in the "
                         "catalogue\n"
                         "3 images: 2 would be deleted (417 bytes), 1 left alone\n"));
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 1);
  expect_untouched();
  EXPECT_EQ(names_in(box.work() / "coll"),
            (std::vector<std::string>{"GAME.CAS", "HALF.CAS", "OTHER.CAS", "notes.txt", "sub"}));
  EXPECT_FALSE(box.exists("torol.bat"));  // PATHs never need the batch
}

TEST_F(TorolPaths, ApplyRecursiveDeletesInEveryFolderAndLeavesNoPrivateDirectory) {
  const Outcome outcome = torol_paths(box, {"--apply", "--recursive", "coll"});
  EXPECT_EQ(outcome.out,
            system_paths(std::string("coll/GAME.CAS: deleted (272 bytes), named so in the "
                                     "catalogue\n"
                                     "coll/HALF.CAS: ") +
                         kCutLine +
                         "\n"
                         "coll/OTHER.CAS: deleted (145 bytes), named so in the catalogue\n"
                         "coll/sub/DEEP.CAS: deleted (145 bytes), named so in the "
                         "catalogue\n"
                         "4 images: 3 deleted (562 bytes), 1 left alone\n"));
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(box.read("coll/HALF.CAS"), cut_image());
  EXPECT_EQ(names_in(box.work() / "coll"),
            (std::vector<std::string>{"HALF.CAS", "notes.txt", "sub"}));
  EXPECT_TRUE(names_in(box.work() / "coll/sub").empty());
  EXPECT_EQ(names_in(box.work()), (std::vector<std::string>{"coll", "quernixa.txt"}));
}

// Every image identified: status 0, as with a batch whose lines were all acted on.
TEST_F(TorolPaths, AllActedOnIsStatusZero) {
  const Outcome outcome = torol_paths(box, {"--apply", "coll/sub"});
  EXPECT_EQ(outcome.out,
            system_paths("coll/sub/DEEP.CAS: deleted (145 bytes), named so in the catalogue\n"
                         "1 image: 1 deleted (145 bytes), 0 left alone\n"));
  EXPECT_EQ(outcome.status, 0);
  EXPECT_FALSE(box.exists("coll/sub/DEEP.CAS"));
}

// One file is one image however it is reached: under the path that reached it first, and not
// missing for the second path once it is gone.
TEST_F(TorolPaths, TwoPathsNamingOneFileActOnItOnce) {
  const Outcome outcome = torol_paths(
      box, {"--apply", "coll/OTHER.CAS", "./coll/../coll/OTHER.CAS", "coll/sub/DEEP.CAS"});
  EXPECT_EQ(outcome.out,
            system_paths("coll/OTHER.CAS: deleted (145 bytes), named so in the catalogue\n"
                         "coll/sub/DEEP.CAS: deleted (145 bytes), named so in the catalogue\n"
                         "2 images: 2 deleted (290 bytes), 0 left alone\n"));
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_FALSE(box.exists("coll/OTHER.CAS"));
}

TEST_F(TorolPaths, AMissingPathIsSaidAndTheRestGoesOn) {
  const Outcome outcome = torol_paths(box, {"--apply", "gone.cas", "coll/GAME.CAS"});
  EXPECT_EQ(outcome.out,
            system_paths("coll/GAME.CAS: deleted (272 bytes), named so in the catalogue\n"
                         "1 image: 1 deleted (272 bytes), 0 left alone\n"));
  EXPECT_EQ(outcome.err,
            std::string("quernix-torol: gone.cas: does not exist (") +
                (torol_on_windows() ? "File not found." : "No such file or directory") + ")\n");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_FALSE(box.exists("coll/GAME.CAS"));
}

TEST_F(TorolPaths, MoveToGathersTheImagesOfEveryFolder) {
  box.make_directory("kept");
  box.write("coll/sub/GAME.CAS", fixtures::game_image());  // a second GAME.CAS: the name is taken
  const Outcome outcome = torol_paths(box, {"--move-to", "kept", "--recursive", "coll"});
  EXPECT_EQ(outcome.out,
            system_paths(std::string("coll/GAME.CAS: moved to kept/GAME.CAS (272 bytes), named so "
                                     "in the catalogue\n"
                                     "coll/HALF.CAS: ") +
                         kCutLine +
                         "\n"
                         "coll/OTHER.CAS: moved to kept/OTHER.CAS (145 bytes), named so in "
                         "the catalogue\n"
                         "coll/sub/DEEP.CAS: moved to kept/DEEP.CAS (145 bytes), named so in "
                         "the catalogue\n"
                         "coll/sub/GAME.CAS: left alone: the name is taken in the folder\n"
                         "5 images: 3 moved (562 bytes), 2 left alone\n"));
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(names_in(box.work() / "kept"),
            (std::vector<std::string>{"DEEP.CAS", "GAME.CAS", "OTHER.CAS"}));
  EXPECT_EQ(box.read("kept/DEEP.CAS"), deep_image());
  EXPECT_EQ(box.read("coll/sub/GAME.CAS"), fixtures::game_image());
  EXPECT_EQ(names_in(box.work() / "coll/sub"), (std::vector<std::string>{"GAME.CAS"}));
}

// The trash records where the file was: its own folder, not the current one.
TEST_F(TorolPaths, TrashWithAPathInASubfolderRecordsThatFolder) {
  if (torol_on_windows()) GTEST_SKIP() << "the freedesktop.org trash is Linux's";
  const fs::path data = box.capture("home") / "data";
  RunOptions options;
  options.command = {"/usr/bin/env", "HOME=" + box.capture("home").string(),
                     "XDG_DATA_HOME=" + data.string(), QUERNIX_TOROL_BINARY};
  const Outcome outcome = run(box, {"--trash", "coll/sub/DEEP.CAS"}, "", options);
  const fs::path trash = data / "Trash";
  EXPECT_EQ(outcome.out, system_paths("coll/sub/DEEP.CAS: put in the trash as " + trash.string() +
                                      "/files/DEEP.CAS (145 bytes), named so in the catalogue\n"
                                      "1 image: 1 put in the trash (145 bytes), 0 left alone\n"));
  EXPECT_EQ(outcome.status, 0);
  EXPECT_FALSE(box.exists("coll/sub/DEEP.CAS"));
  EXPECT_EQ(box.read(trash / "files/DEEP.CAS"), deep_image());
  const std::string info = box.read(trash / "info/DEEP.CAS.trashinfo");
  const std::string path = fs::canonical(box.work()).string() + "/coll/sub/DEEP.CAS";
  EXPECT_TRUE(info.starts_with("[Trash Info]\nPath=" + path + "\nDeletionDate=")) << info;
  EXPECT_TRUE(names_in(box.work() / "coll/sub").empty());
  if (std::system("command -v trash-list >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "trash-cli (trash-list, trash-restore) is not installed";
  }
  // The desktop's tools find it where it came from, and put it back there.
  options.command.resize(3);
  options.command.emplace_back("trash-list");
  const Outcome listed = run(box, {}, "", options);
  EXPECT_NE(listed.out.find(" " + path + "\n"), std::string::npos) << listed.out;
  options.command.back() = "trash-restore";
  const Outcome restored = run(box, {}, "0\n", options);
  EXPECT_EQ(restored.status, 0) << restored.out << restored.err;
  EXPECT_EQ(box.read("coll/sub/DEEP.CAS"), deep_image());
}

// Proof by bytes holds for PATHs as for the batch: the library's copy is named by its path.
TEST_F(TorolPaths, KeepInActsOnlyOnWhatTheLibraryHolds) {
  box.make_directory("lib");
  box.write("lib/G.CAS", fixtures::game_image());
  const Outcome outcome = torol_paths(box, {"--apply", "--keep-in", "lib", "coll"});
  EXPECT_EQ(outcome.out,
            system_paths(std::string("coll/GAME.CAS: deleted (272 bytes), named so in the "
                                     "catalogue; the same bytes in lib/G.CAS\n"
                                     "coll/HALF.CAS: ") +
                         kCutLine +
                         "\n"
                         "coll/OTHER.CAS: left alone: no copy in lib\n"
                         "3 images: 1 deleted (272 bytes), 2 left alone\n"));
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(names_in(box.work() / "coll"),
            (std::vector<std::string>{"HALF.CAS", "OTHER.CAS", "notes.txt", "sub"}));
  EXPECT_EQ(box.read("lib/G.CAS"), fixtures::game_image());
}

// Into another file system each image of a subfolder is copied whole before it goes.
TEST_F(TorolPaths, MoveToAnotherFileSystemFromASubfolder) {
  const OtherFileSystem other(box);
  if (!other.folder()) GTEST_SKIP() << OtherFileSystem::kMissing;
  const std::string kept = other.folder()->string();
  const Outcome outcome = torol_paths(box, {"--move-to", kept, "coll/sub"});
  EXPECT_EQ(outcome.out, system_paths("coll/sub/DEEP.CAS: moved to " + kept +
                                      "/DEEP.CAS (145 bytes), named so in the catalogue\n"
                                      "1 image: 1 moved (145 bytes), 0 left alone\n"));
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(box.read(*other.folder() / "DEEP.CAS"), deep_image());
  EXPECT_TRUE(names_in(box.work() / "coll/sub").empty());
  EXPECT_EQ(names_in(*other.folder()), (std::vector<std::string>{"DEEP.CAS"}));
}

// What a killed run set aside in a folder comes back before the folder's images are met, and a
// private directory is never walked into.
TEST_F(TorolPaths, LeftoversComeBackInEachFolderTouched) {
  if (torol_on_windows()) GTEST_SKIP() << kLinuxFolders;
  const fs::path held = box.work() / "coll/sub/.quernix-torol-held-ABCDEFGHIJ";
  fs::create_directory(held);
  fs::permissions(held, fs::perms::owner_all, fs::perm_options::replace);
  fs::rename(box.work() / "coll/sub/DEEP.CAS", held / "DEEP.CAS");
  const Outcome dry = torol_paths(box, {"--recursive", "coll/sub"});
  EXPECT_EQ(dry.out,
            "would restore coll/sub/DEEP.CAS from "
            "coll/sub/.quernix-torol-held-ABCDEFGHIJ/DEEP.CAS, left by an interrupted run\n"
            "0 images: 0 would be deleted (0 bytes), 0 left alone\n");
  EXPECT_EQ(dry.status, 0);
  EXPECT_EQ(box.read(held / "DEEP.CAS"), deep_image());
  const Outcome applied = torol_paths(box, {"--apply", "--recursive", "coll/sub"});
  EXPECT_EQ(applied.out,
            "restored coll/sub/DEEP.CAS from coll/sub/.quernix-torol-held-ABCDEFGHIJ/DEEP.CAS, "
            "left by an interrupted run\n"
            "coll/sub/DEEP.CAS: deleted (145 bytes), named so in the catalogue\n"
            "1 image: 1 deleted (145 bytes), 0 left alone\n");
  EXPECT_EQ(applied.status, 0);
  EXPECT_TRUE(names_in(box.work() / "coll/sub").empty());
}

// A file given as a PATH may be the one a killed run set aside: its folder is restored before
// the PATH is looked at (a dry run only says so, and the PATH is then missing).
TEST_F(TorolPaths, AFileGivenComesBackBeforeItIsLookedAt) {
  if (torol_on_windows()) GTEST_SKIP() << kLinuxFolders;
  const fs::path held = box.work() / "coll/.quernix-torol-held-KLMNOPQRST";
  fs::create_directory(held);
  fs::permissions(held, fs::perms::owner_all, fs::perm_options::replace);
  fs::rename(box.work() / "coll/GAME.CAS", held / "GAME.CAS");
  const std::string restore =
      "restore coll/GAME.CAS from coll/.quernix-torol-held-KLMNOPQRST/GAME.CAS, left by an "
      "interrupted run\n";
  const Outcome dry = torol_paths(box, {"coll/GAME.CAS"});
  EXPECT_EQ(dry.out, "would " + restore + "0 images: 0 would be deleted (0 bytes), 0 left alone\n");
  EXPECT_EQ(dry.err, "quernix-torol: coll/GAME.CAS: does not exist (No such file or directory)\n");
  EXPECT_EQ(dry.status, 1);
  const Outcome applied = torol_paths(box, {"--apply", "coll/GAME.CAS"});
  EXPECT_EQ(applied.out, "restored" + restore.substr(std::string("restore").size()) +
                             "coll/GAME.CAS: deleted (272 bytes), named so in the catalogue\n"
                             "1 image: 1 deleted (272 bytes), 0 left alone\n");
  EXPECT_EQ(applied.err, "");
  EXPECT_EQ(applied.status, 0);
  EXPECT_EQ(names_in(box.work() / "coll"),
            (std::vector<std::string>{"HALF.CAS", "OTHER.CAS", "notes.txt", "sub"}));
}

// A link is never followed to a file, also when a PATH names it; a FIFO is never opened.
TEST_F(TorolPaths, LinksAndSpecialFilesAreLeftAlone) {
  if (torol_on_windows())
    GTEST_SKIP() << "Wine shows a Unix link as a plain file, a FIFO as no file";
  fs::create_symlink("GAME.CAS", box.work() / "coll/sub/LINK.CAS");
  fs::create_symlink("coll/OTHER.CAS", box.work() / "other.cas");
  box.make_fifo("coll/sub/PIPE.CAS");
  const Outcome outcome = torol_paths(box, {"--apply", "other.cas", "coll/sub"});
  EXPECT_EQ(outcome.out,
            system_paths("other.cas: left alone: a symbolic link\n"
                         "coll/sub/DEEP.CAS: deleted (145 bytes), named so in the catalogue\n"
                         "coll/sub/LINK.CAS: left alone: a symbolic link\n"
                         "coll/sub/PIPE.CAS: left alone: not a regular file\n"
                         "4 images: 1 deleted (145 bytes), 3 left alone\n"));
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(box.read("coll/OTHER.CAS"), other_image());
  EXPECT_EQ(box.read("coll/GAME.CAS"), fixtures::game_image());
}

// The batch's and the catalogue's own files are known by what they are, whatever path names
// them.
TEST_F(TorolPaths, NeverTheBatchNorTheCataloguesOwnFile) {
  box.write("torol.bat", fixtures::game_image());
  const std::string self = image_that_catalogues_itself("SELF.CAS");
  box.write("coll/sub/SELF.CAS", self);
  fs::remove(box.work() / "quernixa.txt");
  fs::create_symlink("coll/sub/SELF.CAS", box.work() / "quernixa.txt");
  const Outcome outcome =
      torol_paths(box, {"--apply", "--by-crc", "torol.bat", "coll/sub/SELF.CAS"});
  EXPECT_EQ(outcome.out, system_paths("torol.bat: left alone: the batch's own file\n"
                                      "coll/sub/SELF.CAS: left alone: the catalogue's own file\n"
                                      "2 images: 0 deleted (0 bytes), 2 left alone\n"));
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(box.read("torol.bat"), fixtures::game_image());
  EXPECT_EQ(box.read("coll/sub/SELF.CAS"), self);
}

// A name from outside is shown by the one visible-text rule, as the batch's names are.
TEST_F(TorolPaths, NamesAreShownVisibly) {
  if (torol_on_windows())
    GTEST_SKIP() << "Wine gives a Unix name holding a control character no Windows name";
  box.make_directory("coll/a\x1b[2Kb");
  box.write("coll/a\x1b[2Kb/GAME.CAS", fixtures::game_image());
  const Outcome outcome = torol_paths(box, {"coll/a\x1b[2Kb"});
  EXPECT_EQ(
      outcome.out,
      system_paths("coll/a\\x1b[2Kb/GAME.CAS: would delete (272 bytes), named so in the catalogue\n"
                   "1 image: 1 would be deleted (272 bytes), 0 left alone\n"));
  EXPECT_EQ(outcome.status, 0);
}

// The path is opened for the check, the entry taken from the folder held open: a folder swapped
// at any moment makes the run leave the file alone or act on the very file it checked, never on
// the file of the same name in the other folder.
TEST(TorolPathRace, AFolderSwappedWhileItIsActedOnLosesNothingElse) {
  if (mixed_run()) GTEST_SKIP() << kMixed;
  if (torol_on_windows()) GTEST_SKIP() << kLinuxFolders;
  constexpr int kRounds = 100;
  constexpr std::string_view kKept = "a file worth keeping\n";
  int acted = 0;
  int bad = 0;
  std::string first_bad;
  for (int round = 0; round < kRounds; ++round) {
    Sandbox box;
    box.write("quernixa.txt", fixtures::catalogue({kGame}));
    box.make_directory("coll");
    box.make_directory("coll/a");
    box.make_directory("coll/b");
    box.write("coll/a/GAME.CAS", fixtures::game_image());
    box.write("coll/b/GAME.CAS", kKept);
    RunOptions options;
    options.command = {QUERNIX_TOROL_BINARY};
    options.capture = "torol";
    Outcome outcome;
    {
      // The swapping starts once the program has started: no fork while a thread runs.
      Running running(box, {"--apply", "coll/a/GAME.CAS"}, options);
      const Swapper swapper(box.work() / "coll/a", box.work() / "coll/b");
      outcome = running.finish();
    }
    const bool went = outcome.out.find(": deleted (") != std::string::npos;
    acted += went ? 1 : 0;
    std::vector<std::string> found;
    for (const char* folder : {"coll/a", "coll/b"}) {
      for (const std::string& name : names_in(box.work() / folder)) {
        found.push_back(name == "GAME.CAS" ? box.read(fs::path(folder) / name) : name);
      }
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> expected = {std::string(kKept)};
    if (!went) expected.push_back(fixtures::game_image());
    std::sort(expected.begin(), expected.end());
    if (found != expected || (outcome.status != 0 && outcome.status != 1)) {
      if (bad++ == 0) first_bad = "round " + std::to_string(round) + ": " + outcome.out;
    }
  }
  RecordProperty("acted_rounds", acted);
  EXPECT_EQ(bad, 0) << bad << " of " << kRounds << " rounds lost or kept the wrong file; "
                    << first_bad;
}

}  // namespace
}  // namespace e2e
