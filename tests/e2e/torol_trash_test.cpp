// quernix-torol --trash: each file goes into the desktop's trash (the freedesktop.org layout),
// where the desktop's tools list it and put it back (trash-cli's trash-list and trash-restore
// here; gio needs a desktop session). The home trash for a file on the home's file system, the
// trash at the top of another file system for a file there. Linux only.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/harness.h"
#include "e2e/torol_cases.h"
#include "support/fixtures.h"

namespace e2e {
namespace {
namespace fs = std::filesystem;

// The shell's own command -v exits with 0 only when trash-list is on the PATH. A shell that cannot
// be started gives a nonzero result too, so either way the tests are skipped and not failed.
bool have_trash_cli() { return std::system("command -v trash-list >/dev/null 2>&1") == 0; }
constexpr const char* kNoTrashCli = "trash-cli (trash-list, trash-restore) is not installed";

// The environment of a desktop user whose home is `home`, with its data in `data`.
struct Desktop {
  fs::path home;
  // Passed on as XDG_DATA_HOME, which decides where the home trash lies: the tests look for it in
  // the folder Trash under this one.
  fs::path data;

  // Sets the two variables for the child alone, through env, so that the test's own environment
  // stays as it is. The program under test and the trash-cli tools both go through here and so
  // look at the same trash.
  Outcome run_tool(const Sandbox& box, const std::vector<std::string>& command,
                   std::string_view input = "") const {
    RunOptions options;
    // env reads NAME=value words up to the first word that is not one and runs the rest as the
    // command, so the assignments have to come before the inserted command.
    options.command = {"/usr/bin/env", "HOME=" + home.string(), "XDG_DATA_HOME=" + data.string()};
    options.command.insert(options.command.end(), command.begin(), command.end());
    options.capture = "tool";
    return run(box, {}, input, options);
  }
  Outcome torol(const Sandbox& box, const std::vector<std::string>& args) const {
    std::vector<std::string> command = {QUERNIX_TOROL_BINARY};
    command.insert(command.end(), args.begin(), args.end());
    return run_tool(box, command);
  }
  // trash-list's lines about files of the sandbox (a machine may have other trash), sorted.
  std::vector<std::string> listed(const Sandbox& box) const {
    const Outcome listing = run_tool(box, {"trash-list"});
    EXPECT_EQ(listing.status, 0) << listing.err;
    std::vector<std::string> lines;
    std::istringstream in(listing.out);
    for (std::string line; std::getline(in, line);) {
      // The slash at the end keeps out a neighbour whose name merely begins alike: work folder
      // /tmp/box1 must not match a file in /tmp/box10.
      if (line.find(box.work().string() + "/") != std::string::npos) lines.push_back(line);
    }
    // Sorted so that a comparison does not depend on the order in which trash-list happens to walk
    // the trash.
    std::sort(lines.begin(), lines.end());
    return lines;
  }
  // trash-restore, run in the sandbox, puts back the first file it lists there.
  void restore_one(const Sandbox& box) const {
    // The 0 answers the tool's question about which file to restore. The list is numbered afresh
    // at each run, so 0 is valid as long as one file is left, and repeated calls empty the trash.
    const Outcome restored = run_tool(box, {"trash-restore"}, "0\n");
    EXPECT_EQ(restored.status, 0) << restored.out << restored.err;
    EXPECT_EQ(restored.err, "");
  }
};

// Writes a time in the form a DeletionDate has, such as 2026-01-01T00:00:00, so that the two can
// be compared as strings. These 19 characters and the terminator fit the 32 of the buffer.
std::string local_time(std::time_t when) {
  std::tm local = {};
  ::localtime_r(&when, &local);
  std::array<char, 32> text{};
  return {text.data(), std::strftime(text.data(), text.size(), "%Y-%m-%dT%H:%M:%S", &local)};
}

// The DeletionDate of a .trashinfo that says `path` was deleted between `from` and `to` (local
// time), checked line by line; empty when it is not so.
std::string deletion_date(const std::string& info, const std::string& path, const std::string& from,
                          const std::string& to) {
  const std::string head = "[Trash Info]\nPath=" + path + "\nDeletionDate=";
  EXPECT_TRUE(info.starts_with(head)) << info;
  EXPECT_TRUE(info.ends_with("\n")) << info;
  // The EXPECTs above record a failure but do not stop the function. Without this return, substr
  // would throw on an info shorter than the head, or cut a wrong piece out of it.
  if (!info.starts_with(head) || !info.ends_with("\n")) return {};
  // The 1 is the newline at the end: a 19-character date makes info 20 longer than head. As head
  // ends in "=" and info in a newline, info is longer by at least 1 here, so the subtraction
  // cannot wrap.
  const std::string date = info.substr(head.size(), info.size() - head.size() - 1);
  EXPECT_EQ(date.size(), from.size()) << date;
  // Comparing as text is comparing in time, because the fields have a fixed width and run from
  // year to second; the size check above backs that up. Both ends count, since the whole run may
  // fall within one second.
  EXPECT_TRUE(from <= date && date <= to) << date << " not within " << from << " .. " << to;
  return date;
}

// As trash-list shows a DeletionDate.
std::string listed_date(std::string date) {
  std::replace(date.begin(), date.end(), 'T', ' ');
  return date;
}

// Uses lstat, so a symbolic link is not followed to its target. The mask drops the file type but
// keeps the setuid, setgid and sticky bits, so a comparison with 0700 also says that none of these
// is set.
mode_t mode_of(const fs::path& path) {
  struct stat st = {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

class TorolTrash : public testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp also keeps the test's body from running, so the tests below need no such
    // checks of their own.
    if (torol_on_windows() || windows_program())
      GTEST_SKIP() << "the freedesktop.org trash is Linux's";
    if (!have_trash_cli()) GTEST_SKIP() << kNoTrashCli;
    // The sandbox's name is made of characters a .trashinfo's Path keeps as they are.
    ASSERT_EQ(box.work().string().find_first_not_of(
                  "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_./"),
              std::string::npos)
        << box.work();
  }
  // Has to stay above desktop, whose initialiser calls box: members are initialised in the order
  // of their declaration.
  Sandbox box;
  Desktop desktop{box.capture("home"), box.capture("home") / "data"};
};

// The full round trip: three files go into the trash, are checked there byte by byte and through
// trash-list, and come back. The third name has a space and a percent sign, which stay as they are
// in the trash's files folder but are escaped in Path.
TEST_F(TorolTrash, OnTheHomeFileSystemIntoTheHomeTrashListedAndRestored) {
  make_folder(box);
  box.write("quernixa.txt",
            fixtures::catalogue({kGame, kOther, {"Harmadik", "MY GAME%.CAS", "384"}}));
  box.write("MY GAME%.CAS", fixtures::game_image());
  box.write("torol.bat", std::string(kBatch) + "DEL \"MY GAME%%.CAS\"\r\n");
  const fs::path trash = desktop.data / "Trash";
  const std::string work = box.work().string();
  // Taken just before the run, as to is just after it: every DeletionDate has to lie between the
  // two.
  const std::string from = local_time(std::time(nullptr));
  const Outcome outcome = desktop.torol(box, {"--trash"});
  const std::string to = local_time(std::time(nullptr));
  // The total is 272 + 145 + 272 = 689 bytes.
  EXPECT_EQ(outcome.out, "line 1: GAME.CAS: put in the trash as " + trash.string() +
                             "/files/GAME.CAS (272 bytes), named so in the catalogue\n"
                             "line 2: OTHER.CAS: put in the trash as " +
                             trash.string() +
                             "/files/OTHER.CAS (145 bytes), named so in the catalogue\n"
                             "line 3: MY GAME%.CAS: put in the trash as " +
                             trash.string() +
                             "/files/MY GAME%.CAS (272 bytes), named so in the catalogue\n"
                             "3 lines: 3 put in the trash (689 bytes), 0 left alone\n");
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 0);
  for (const char* name : {"GAME.CAS", "OTHER.CAS", "MY GAME%.CAS"}) EXPECT_FALSE(box.exists(name));
  EXPECT_EQ(box.read(trash / "files/GAME.CAS"), fixtures::game_image());
  EXPECT_EQ(box.read(trash / "files/OTHER.CAS"), other_image());
  EXPECT_EQ(box.read(trash / "files/MY GAME%.CAS"), fixtures::game_image());
  EXPECT_EQ(mode_of(trash / "files"), 0700u);
  EXPECT_EQ(mode_of(trash / "info"), 0700u);
  // The home trash's Path is absolute, escaped as URLs are.
  const std::string game =
      deletion_date(box.read(trash / "info/GAME.CAS.trashinfo"), work + "/GAME.CAS", from, to);
  const std::string other =
      deletion_date(box.read(trash / "info/OTHER.CAS.trashinfo"), work + "/OTHER.CAS", from, to);
  const std::string mine = deletion_date(box.read(trash / "info/MY GAME%.CAS.trashinfo"),
                                         work + "/MY%20GAME%25.CAS", from, to);
  // trash-list shows the path unescaped, so the third line has the plain name although its Path
  // says MY%20GAME%25.CAS.
  std::vector<std::string> expected = {listed_date(game) + " " + work + "/GAME.CAS",
                                       listed_date(other) + " " + work + "/OTHER.CAS",
                                       listed_date(mine) + " " + work + "/MY GAME%.CAS"};
  // listed() sorts its lines, and the dates in front may differ if the run crosses a second, so
  // the expected lines are sorted in the same way.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(desktop.listed(box), expected);

  for (int i = 0; i < 3; ++i) desktop.restore_one(box);
  EXPECT_EQ(box.read("GAME.CAS"), fixtures::game_image());
  EXPECT_EQ(box.read("OTHER.CAS"), other_image());
  EXPECT_EQ(box.read("MY GAME%.CAS"), fixtures::game_image());
  // A restore has to remove both halves of an entry, the file and its .trashinfo.
  EXPECT_TRUE(fs::is_empty(trash / "files"));
  EXPECT_TRUE(fs::is_empty(trash / "info"));
  EXPECT_EQ(desktop.listed(box), std::vector<std::string>{});
}

// GAME is taken by a whole entry and GAME_1 by a file alone, so the first free name is GAME_2. The
// number goes before the extension, and none of what was there may change.
TEST_F(TorolTrash, ANameTakenInTheTrashGetsASuffix) {
  make_folder(box);
  box.write("torol.bat", "DEL \"GAME.CAS\"\r\n");
  const fs::path trash = desktop.data / "Trash";
  const std::string work = box.work().string();
  fs::create_directories(trash / "files");
  fs::create_directories(trash / "info");
  // An earlier GAME.CAS of this folder, and a file without its .trashinfo under the next name.
  const std::string earlier_info =
      "[Trash Info]\nPath=" + work + "/GAME.CAS\nDeletionDate=2026-01-01T00:00:00\n";
  box.write(trash / "info/GAME.CAS.trashinfo", earlier_info);
  box.write(trash / "files/GAME.CAS", "earlier");
  box.write(trash / "files/GAME_1.CAS", "no .trashinfo");
  const std::string from = local_time(std::time(nullptr));
  const Outcome outcome = desktop.torol(box, {"--trash"});
  const std::string to = local_time(std::time(nullptr));
  EXPECT_EQ(outcome.out, "line 1: GAME.CAS: put in the trash as " + trash.string() +
                             "/files/GAME_2.CAS (272 bytes), named so in the catalogue\n"
                             "1 line: 1 put in the trash (272 bytes), 0 left alone\n");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(box.read(trash / "files/GAME_2.CAS"), fixtures::game_image());
  EXPECT_EQ(box.read(trash / "files/GAME.CAS"), "earlier");
  EXPECT_EQ(box.read(trash / "files/GAME_1.CAS"), "no .trashinfo");
  EXPECT_EQ(box.read(trash / "info/GAME.CAS.trashinfo"), earlier_info);
  // The .trashinfo claimed for the name whose file was taken is gone again.
  EXPECT_FALSE(box.exists(trash / "info/GAME_1.CAS.trashinfo"));
  // Only the name in the trash has the suffix. Path still says GAME.CAS, which is where a restore
  // would put the file.
  const std::string date =
      deletion_date(box.read(trash / "info/GAME_2.CAS.trashinfo"), work + "/GAME.CAS", from, to);
  EXPECT_EQ(desktop.listed(box),
            (std::vector<std::string>{"2026-01-01 00:00:00 " + work + "/GAME.CAS",
                                      listed_date(date) + " " + work + "/GAME.CAS"}));
  EXPECT_FALSE(box.exists("GAME.CAS"));
}

// The two ways that lose nothing, together: into the trash, and only what the library keeps.
TEST_F(TorolTrash, WithKeepInOnlyWhatTheLibraryKeeps) {
  make_folder(box);
  box.write("torol.bat", kBatch);
  box.make_directory("lib");
  box.write("lib/GAME.CAS", fixtures::game_image());
  const fs::path trash = desktop.data / "Trash";
  const Outcome outcome = desktop.torol(box, {"--trash", "--keep-in", "lib"});
  EXPECT_EQ(outcome.out, "line 1: GAME.CAS: put in the trash as " + trash.string() +
                             "/files/GAME.CAS (272 bytes), named so in the catalogue; the same "
                             "bytes in lib/GAME.CAS\n"
                             "line 2: OTHER.CAS: left alone: no copy in lib\n"
                             "2 lines: 1 put in the trash (272 bytes), 1 left alone\n");
  // One line left alone is enough for status 1, even though the other file was put in the trash.
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(box.read(trash / "files/GAME.CAS"), fixtures::game_image());
  EXPECT_FALSE(box.exists(trash / "info/OTHER.CAS.trashinfo"));
  EXPECT_EQ(box.read("OTHER.CAS"), other_image());
  EXPECT_EQ(box.read("lib/GAME.CAS"), fixtures::game_image());
}

// A home trash that cannot be made on the home's file system is no reason to use another.
TEST_F(TorolTrash, AHomeTrashThatCannotBeMadeLeavesTheFileAlone) {
  make_folder(box);
  box.write("torol.bat", "DEL \"GAME.CAS\"\r\n");
  // With a regular file in the place of the data folder, making Trash below it fails with ENOTDIR,
  // whose text the expected message quotes.
  box.write(desktop.data, "a file where the data folder would be");
  const Outcome outcome = desktop.torol(box, {"--trash"});
  EXPECT_EQ(outcome.out, "line 1: GAME.CAS: left alone: the home trash " + desktop.data.string() +
                             "/Trash cannot be made (Not a directory)\n"
                             "1 line: 0 put in the trash (0 bytes), 1 left alone\n");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(box.read("GAME.CAS"), fixtures::game_image());
}

TEST_F(TorolTrash, ExcludesTheOtherModes) {
  make_folder(box);
  box.write("torol.bat", kBatch);
  for (const std::string other : {"--apply", "--move-to"}) {
    std::vector<std::string> args = {"--trash", other};
    // --move-to takes a folder, so it gets one here; the refusal is then about the combination and
    // not about a missing argument.
    if (other == "--move-to") args.emplace_back(".");
    const Outcome outcome = desktop.torol(box, args);
    EXPECT_EQ(outcome.err,
              "quernix-torol: " + other + ": not with --trash (see quernix-torol --help)\n");
    EXPECT_EQ(outcome.status, 2);
  }
  EXPECT_TRUE(box.exists("GAME.CAS"));
  // The refusal comes before any trash is made: not even the data folder exists.
  EXPECT_FALSE(fs::exists(desktop.data));
}

// A tmpfs mounted on work(): the files there are on another file system than the home.
class MountedWork {
 public:
  // A failure to mount is kept as a reason and not reported here, so that the test can skip with
  // it. The mount hides whatever work() held before, so files for the test have to be written
  // after it.
  explicit MountedWork(const Sandbox& box) : path_(box.work()) {
    if (::geteuid() != 0) {
      reason_ = "mounting a tmpfs for another file system needs root";
      return;
    }
    // Being root may not be enough, in a container for instance, so the call can still fail.
    if (::mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=4m,mode=0755") != 0) {
      reason_ = std::string("a tmpfs cannot be mounted: ") + std::strerror(errno);
      return;
    }
    mounted_ = true;
  }
  // A copy would unmount the same path a second time.
  MountedWork(const MountedWork&) = delete;
  MountedWork& operator=(const MountedWork&) = delete;
  ~MountedWork() {
    // MNT_DETACH takes the mount out of the tree at once even if something still uses it; a plain
    // unmount would fail as busy.
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  const std::string& reason() const { return reason_; }

 private:
  fs::path path_;
  bool mounted_ = false;
  std::string reason_;
};

struct TopCase {
  // Becomes the last part of the test's name, so it has to be unique and made of letters, digits
  // and underscores only.
  std::string name;
  // Prepares the top of the file system, so it has to run once the tmpfs is mounted.
  std::function<void(const Sandbox&)> make;
  std::string trash;  // the trash directory under the top of the file system
};

// GoogleTest finds this by its name and prints the case's name in place of the raw bytes of the
// struct.
void PrintTo(const TopCase& c, std::ostream* os) { *os << c.name; }

std::vector<TopCase> top_cases() {
  const std::string uid = std::to_string(::getuid());
  // Returns a maker for a .Trash with the given mode. The inner lambda copies mode, because it
  // runs long after this call has ended.
  const auto shared = [](mode_t mode) {
    return [mode](const Sandbox& box) {
      box.make_directory(".Trash");
      // A separate chmod sets the exact bits, which the umask would otherwise cut.
      ASSERT_EQ(::chmod((box.work() / ".Trash").c_str(), mode), 0);
    };
  };
  // A shared .Trash counts only if it is a real directory with the sticky bit; then the user's
  // trash is a folder inside it. In the other cases it is .Trash- and the user's number at the
  // top. For user 0 these are .Trash/0 and .Trash-0.
  return {
      {"NoSharedTrash", [](const Sandbox&) {}, ".Trash-" + uid},
      {"AStickySharedTrash", shared(01777), ".Trash/" + uid},
      {"ASharedTrashThatIsNotSticky", shared(0777), ".Trash-" + uid},
      {"ASharedTrashThatIsALink",
       [](const Sandbox& box) {
         // The link's target is itself a sticky directory, so being a link is the only thing that
         // can rule this .Trash out.
         box.make_directory("sticky");
         ASSERT_EQ(::chmod((box.work() / "sticky").c_str(), 01777), 0);
         fs::create_directory_symlink("sticky", box.work() / ".Trash");
       },
       ".Trash-" + uid},
  };
}

class TorolTopTrash : public testing::TestWithParam<TopCase> {};

TEST_P(TorolTopTrash, OnAnotherFileSystemIntoItsOwnTrashListedAndRestored) {
  if (torol_on_windows() || windows_program())
    GTEST_SKIP() << "the freedesktop.org trash is Linux's";
  if (!have_trash_cli()) GTEST_SKIP() << kNoTrashCli;
  const TopCase& c = GetParam();
  const Sandbox box;
  const Desktop desktop{box.capture("home"), box.capture("home") / "data"};
  // Declared after box so that it is destroyed first: the tmpfs is gone before the sandbox is.
  const MountedWork mounted(box);
  if (!mounted.mounted()) GTEST_SKIP() << mounted.reason();
  // Only now, after the mount, so that the files land on the tmpfs and are not hidden beneath it.
  make_folder(box);
  box.write("torol.bat", "DEL \"GAME.CAS\"\r\n");
  c.make(box);
  const std::string work = box.work().string();
  const fs::path trash = box.work() / c.trash;
  const std::string from = local_time(std::time(nullptr));
  const Outcome outcome = desktop.torol(box, {"--trash"});
  const std::string to = local_time(std::time(nullptr));
  EXPECT_EQ(outcome.out, "line 1: GAME.CAS: put in the trash as " + trash.string() +
                             "/files/GAME.CAS (272 bytes), named so in the catalogue\n"
                             "1 line: 1 put in the trash (272 bytes), 0 left alone\n");
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_FALSE(box.exists("GAME.CAS"));
  EXPECT_EQ(box.read(trash / "files/GAME.CAS"), fixtures::game_image());
  // This is the user's own directory, also when it lies inside a shared .Trash that everyone can
  // write to.
  EXPECT_EQ(mode_of(trash), 0700u);
  // The home trash must not even be made for a file of another file system.
  EXPECT_FALSE(fs::exists(desktop.data / "Trash"));
  // Relative to the top of the file system.
  const std::string date =
      deletion_date(box.read(trash / "info/GAME.CAS.trashinfo"), "GAME.CAS", from, to);
  // trash-list puts the top of the file system before the relative Path, so it shows the full path
  // here as well.
  EXPECT_EQ(desktop.listed(box),
            std::vector<std::string>{listed_date(date) + " " + work + "/GAME.CAS"});
  desktop.restore_one(box);
  EXPECT_EQ(box.read("GAME.CAS"), fixtures::game_image());
  EXPECT_TRUE(fs::is_empty(trash / "files"));
  EXPECT_TRUE(fs::is_empty(trash / "info"));
}

// The last argument names each test after its case; without it they would be numbered 0 to 3.
INSTANTIATE_TEST_SUITE_P(Cases, TorolTopTrash, testing::ValuesIn(top_cases()),
                         [](const auto& p) { return p.param.name; });

}  // namespace
}  // namespace e2e
