// quernix-add --into LIBRARY: each image that gets a record is moved into the library under its
// record's file name, so that the catalogue's records always have an image to stand for; a run
// killed at any step leaves nothing lost, and the next run completes it. On Linux and, under
// Wine, against quernix-add.exe.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "e2e/companions.h"
#include "e2e/harness.h"
#include "e2e/torol_cases.h"
#include "support/fixtures.h"
#include "support/report_texts.h"

namespace e2e {
namespace {
namespace fs = std::filesystem;

std::string image_a() { return fixtures::cas_image(1, 17, "\x07"); }
std::string image_b() { return fixtures::cas_image(1, 17, "\x09"); }
// The bytes of A but one: the same raw CRC and size, another image.
std::string look_alike_of_a() {
  std::string image = image_a();
  image[100] = '\x01';
  return image;
}
constexpr std::string_view kRecordsAB = "A\r\nA.CAS\r\n7\r\nB\r\nB.CAS\r\n9\r\n";
// The sizes said after an append that created the catalogue, of one record and of two.
constexpr std::string_view kCreatedOne =
    "quernixa.txt: 0 bytes before the append (created), 13 bytes after\n";
constexpr std::string_view kCreatedTwo =
    "quernixa.txt: 0 bytes before the append (created), 26 bytes after\n";

std::string added(const std::string& name, const std::string& into, std::string_view crc) {
  const std::string full = name.substr(0, name.rfind('.'));
  return name + ": added into " + add_path(into + "/" + name) + "\n    " + full + "\n    " + name +
         "\n    " + std::string(crc) + "\n";
}

// The sandbox's folder from the root, as quernix-add under test says it: on Windows, Wine's
// drive Z: is the Unix root.
std::string root_of(const Sandbox& box) {
  if (!windows_add()) return box.work().string();
  return "Z:" + add_path(fs::canonical(box.work()).string());
}

// A run of quernix-add ended by the kill hook: SIGKILL on Linux, its own end on Windows.
constexpr int kKilledHere = 137;
bool killed_by_hook(const Outcome& outcome) {
  return windows_add() ? outcome.status == kKilledHere : outcome.signal == SIGKILL;
}

// The random part of quernix-add's private directories, which a test cannot know.
std::string without_random_names(const std::string& text) {
  static const std::regex kPrivate(R"(\.quernix-add-[A-Za-z0-9]{10})");
  return std::regex_replace(text, kPrivate, ".quernix-add-*");
}

std::vector<std::string> private_dirs(const fs::path& library) {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(library)) {
    if (entry.path().filename().string().starts_with(".quernix-add-")) {
      found.push_back(entry.path().filename().string());
    }
  }
  return found;
}

// Every file's bytes under `folder`, its subfolders (hidden ones too) included.
std::multiset<std::string> bytes_under(const fs::path& folder) {
  std::multiset<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    found.insert(std::string(std::istreambuf_iterator<char>(in), {}));
  }
  return found;
}

// A library on another file system than work(): a tmpfs mounted for the test when it runs as
// root, else a folder in /dev/shm where that is another file system; else none, with the reason.
class LibraryElsewhere {
 public:
  explicit LibraryElsewhere(const Sandbox& box) {
    struct stat work;
    ::stat(box.work().c_str(), &work);
    if (::geteuid() == 0) {
      path_ = box.work() / "lib";
      fs::create_directory(path_);
      if (::mount("tmpfs", path_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=4m,mode=0755") ==
          0) {
        mounted_ = true;
        given_ = "lib";
        return;
      }
      reason_ = std::string("a tmpfs cannot be mounted: ") + std::strerror(errno) + "; ";
      fs::remove(path_);
    }
    std::string pattern = "/dev/shm/quernix-e2e-lib-XXXXXX";
    struct stat shm;
    if (::stat("/dev/shm", &shm) != 0 || shm.st_dev == work.st_dev ||
        ::mkdtemp(pattern.data()) == nullptr) {
      reason_ += "no tmpfs can be mounted (not root) and /dev/shm is no other file system";
      path_.clear();
      return;
    }
    path_ = pattern;
    given_ = pattern;
    owned_ = true;
  }
  LibraryElsewhere(const LibraryElsewhere&) = delete;
  LibraryElsewhere& operator=(const LibraryElsewhere&) = delete;
  ~LibraryElsewhere() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
    std::error_code ignored;
    if (owned_) fs::remove_all(path_, ignored);
  }
  bool ready() const { return !given_.empty(); }
  const std::string& reason() const { return reason_; }
  const fs::path& path() const { return path_; }
  // LIBRARY as the command line gives it.
  const std::string& given() const { return given_; }

 private:
  fs::path path_;
  std::string given_;
  std::string reason_;
  bool mounted_ = false;
  bool owned_ = false;
};

enum class Where { SameFileSystem, AnotherFileSystem };

// The library of a case: work()/lib on the same file system, or one elsewhere.
class Library {
 public:
  Library(const Sandbox& box, Where where) {
    if (where == Where::AnotherFileSystem) {
      elsewhere_.emplace(box);
      return;
    }
    box.make_directory("lib");
    path_ = box.work() / "lib";
  }
  bool ready() const { return !elsewhere_ || elsewhere_->ready(); }
  std::string reason() const { return elsewhere_ ? elsewhere_->reason() : std::string(); }
  fs::path path() const { return elsewhere_ ? elsewhere_->path() : path_; }
  std::string given() const { return elsewhere_ ? elsewhere_->given() : "lib"; }

 private:
  std::optional<LibraryElsewhere> elsewhere_;
  fs::path path_;
};

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class AddInto : public testing::TestWithParam<Where> {};

std::string where_name(const testing::TestParamInfo<Where>& param) {
  return param.param == Where::SameFileSystem ? "SameFileSystem" : "AnotherFileSystem";
}

// The collector's way: add into the library, scan, remove with --keep-in. The library holds
// every image; a copy is removed only where the library holds its very bytes.
TEST_P(AddInto, ThenScanThenKeepInLosesNothing) {
  Sandbox box;
  const Library library(box, GetParam());
  if (!library.ready()) GTEST_SKIP() << library.reason();
  const std::string lib = library.given();
  box.write("A.CAS", image_a());
  box.write("B.CAS", image_b());
  box.write("COPY.CAS", image_a());
  box.write("LOOK.CAS", look_alike_of_a());

  const Outcome dry = run_add(box, {"--into", lib});
  EXPECT_EQ(dry.out, add_lines("A.CAS: would be added into " + add_path(lib + "/A.CAS") +
                               "\n    A\n    A.CAS\n    7\n"
                               "B.CAS: would be added into " +
                               add_path(lib + "/B.CAS") +
                               "\n    B\n    B.CAS\n    9\n"
                               "COPY.CAS: left out: a duplicate of A.CAS\n"
                               "LOOK.CAS: left out: a duplicate of A.CAS\n"
                               "4 images: 2 would be added, 0 already in the catalogue, 2 "
                               "duplicates, 0 left out\n"));
  EXPECT_EQ(dry.err, "");
  EXPECT_EQ(dry.status, 0);
  EXPECT_FALSE(box.exists("quernixa.txt"));
  EXPECT_TRUE(fs::is_empty(library.path()));

  const Outcome applied = run_add(box, {"--apply", "--into", lib});
  EXPECT_EQ(applied.out, add_lines(added("A.CAS", lib, "7") + added("B.CAS", lib, "9") +
                                   "COPY.CAS: left out: a duplicate of A.CAS\n"
                                   "LOOK.CAS: left out: a duplicate of A.CAS\n"
                                   "4 images: 2 added, 0 already in the catalogue, 2 duplicates, "
                                   "0 left out\n" +
                                   std::string(kCreatedTwo)));
  EXPECT_EQ(applied.err, "");
  EXPECT_EQ(applied.status, 0);
  EXPECT_EQ(box.read("quernixa.txt"), kRecordsAB);
  EXPECT_EQ(read_file(library.path() / "A.CAS"), image_a());
  EXPECT_EQ(read_file(library.path() / "B.CAS"), image_b());
  EXPECT_FALSE(box.exists("A.CAS"));
  EXPECT_FALSE(box.exists("B.CAS"));
  EXPECT_TRUE(private_dirs(library.path()).empty());

  const Outcome scan = run(box, {"*.cas"}, "");
  EXPECT_EQ(scan.status, 0);
  EXPECT_EQ(box.read("torol.bat"), "DEL \"COPY.CAS\"\r\nDEL \"LOOK.CAS\"\r\n");
  const Outcome removed = torol(box, {"--keep-in", lib, "--apply"});
  EXPECT_EQ(removed.out,
            system_paths("line 1: COPY.CAS: deleted (145 bytes), the catalogue names it A.CAS; "
                         "the same bytes in " +
                         lib +
                         "/A.CAS\n"
                         "line 2: LOOK.CAS: left alone: no copy in " +
                         lib + " (" + lib +
                         "/A.CAS has the same raw CRC, but other bytes)\n"
                         "2 lines: 1 deleted (145 bytes), 1 left alone\n"));
  EXPECT_EQ(removed.status, 1);
  EXPECT_FALSE(box.exists("COPY.CAS"));
  EXPECT_EQ(box.read("LOOK.CAS"), look_alike_of_a());
  EXPECT_EQ(bytes_under(library.path()), (std::multiset<std::string>{image_a(), image_b()}));
}

// A name taken in the library is never replaced: the image is left out, with no record, and
// so is a second image of the same name in the run.
TEST_P(AddInto, ANameTakenInTheLibraryLeavesTheImageOut) {
  Sandbox box;
  const Library library(box, GetParam());
  if (!library.ready()) GTEST_SKIP() << library.reason();
  const std::string lib = library.given();
  { std::ofstream(library.path() / "A.CAS", std::ios::binary) << "not an image"; }
  box.write("A.CAS", image_a());
  box.make_directory("x");
  box.make_directory("y");
  box.write("x/B.CAS", image_b());
  box.write("y/B.CAS", fixtures::cas_image(1, 17, "\x0B"));
  const Outcome outcome = run_add(box, {"--apply", "--into", lib, "A.CAS", "x", "y"});
  EXPECT_EQ(
      outcome.out,
      add_lines("A.CAS: left out: the name is taken in the library\n" +
                added("B.CAS", lib, "9").replace(0, 5, add_path("x/B.CAS")) + add_path("y/B.CAS") +
                ": left out: the name is taken in the library\n"
                "3 images: 1 added, 0 already in the catalogue, 0 duplicates, 2 left out\n" +
                std::string(kCreatedOne)));
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(box.read("quernixa.txt"), "B\r\nB.CAS\r\n9\r\n");
  EXPECT_EQ(read_file(library.path() / "A.CAS"), "not an image");
  EXPECT_EQ(read_file(library.path() / "B.CAS"), image_b());
  EXPECT_EQ(box.read("A.CAS"), image_a());
  EXPECT_FALSE(box.exists("x/B.CAS"));
  EXPECT_TRUE(box.exists("y/B.CAS"));
}

// What the next run says of what a run killed after its Nth step left, and the rest of its
// report: the steps are the private directory made (1), A and B placed under hidden names (2,
// 3), the journal flushed (4), the records flushed (5), A named and its original removed (6,
// 7), B alike (8, 9), the journal removed (10).
std::string settled_after(int step, const std::string& work, const std::string& lib) {
  if (step == 2 || step == 3) {
    return add_path(lib + "/.quernix-add-*") +
           ": removed: what a killed run copied before it appended any record (" +
           (step == 2 ? "1 file" : "2 files") + ")\n";
  }
  const std::string a = work + add_path("/A.CAS");
  const std::string b = work + add_path("/B.CAS");
  if (step == 4) {
    return a + ": taken back from a killed run: its record was never appended\n" + b +
           ": taken back from a killed run: its record was never appended\n";
  }
  if (step >= 5 && step <= 9) {
    return a + ": completed from a killed run: into " + add_path(lib + "/A.CAS") + "\n" + b +
           ": completed from a killed run: into " + add_path(lib + "/B.CAS") + "\n";
  }
  return {};
}

std::string report_after(int step, const std::string& lib) {
  constexpr std::string_view kKnownA = "A.CAS: left out: already in the catalogue: A (line 1)\n";
  constexpr std::string_view kKnownB = "B.CAS: left out: already in the catalogue: B (line 4)\n";
  if (step <= 4) {
    return added("A.CAS", lib, "7") + added("B.CAS", lib, "9") +
           "2 images: 2 added, 0 already in the catalogue, 0 duplicates, 0 left out\n" +
           std::string(kCreatedTwo);
  }
  if (step <= 6) {
    return std::string(kKnownA) + std::string(kKnownB) +
           "2 images: 0 added, 2 already in the catalogue, 0 duplicates, 0 left out\n";
  }
  if (step <= 8) {
    return std::string(kKnownB) +
           "1 image: 0 added, 1 already in the catalogue, 0 duplicates, 0 left out\n";
  }
  return "0 images: 0 added, 0 already in the catalogue, 0 duplicates, 0 left out\n";
}

// A kill at every step of --into: after each, every image is whole in its folder or in the
// library, and every record's image whole in the library; the next run completes the work.
TEST_P(AddInto, AKillAtEveryStepIsCompletedByTheNextRun) {
  int step = 1;
  for (;; ++step) {
    SCOPED_TRACE("killed at step " + std::to_string(step));
    Sandbox box;
    const Library library(box, GetParam());
    if (!library.ready()) GTEST_SKIP() << library.reason();
    const std::string lib = library.given();
    box.write("A.CAS", image_a());
    box.write("B.CAS", image_b());
    RunOptions hooked;
    hooked.environment = {{"QUERNIX_ADD_INTO_KILL_AT", std::to_string(step)}};
    const Outcome killed = run_add(box, {"--apply", "--into", lib}, hooked);
    if (!killed_by_hook(killed)) {
      EXPECT_EQ(killed.signal, 0);
      EXPECT_EQ(killed.status, 0);
      EXPECT_EQ(killed.out, add_lines(report_after(0, lib)));
      break;
    }

    // Nothing lost: each image in its folder or in the library; a record only for an image
    // the library holds whole.
    const std::multiset<std::string> kept = bytes_under(library.path());
    const std::string records = box.exists("quernixa.txt") ? box.read("quernixa.txt") : "";
    EXPECT_TRUE(records.empty() || records == kRecordsAB) << records;
    for (const auto& [name, bytes] : {std::pair{"A.CAS", image_a()}, {"B.CAS", image_b()}}) {
      const bool in_library = kept.contains(bytes);
      EXPECT_TRUE(in_library || box.exists(name)) << name;
      // Before the records, the original in its folder; after them, the library's copy.
      EXPECT_TRUE(records.empty() ? box.exists(name) : in_library) << name;
    }

    const Outcome next = run_add(box, {"--apply", "--into", lib});
    EXPECT_EQ(without_random_names(next.out),
              add_lines(settled_after(step, root_of(box), lib) + report_after(step, lib)));
    EXPECT_EQ(next.err, "");
    EXPECT_EQ(next.status, 0);
    EXPECT_EQ(box.read("quernixa.txt"), kRecordsAB);
    EXPECT_EQ(read_file(library.path() / "A.CAS"), image_a());
    EXPECT_EQ(read_file(library.path() / "B.CAS"), image_b());
    EXPECT_FALSE(box.exists("A.CAS"));
    EXPECT_FALSE(box.exists("B.CAS"));
    EXPECT_TRUE(private_dirs(library.path()).empty());
  }
  EXPECT_EQ(step, 11);  // every step above was reached
}

// A dry run after a kill says what the next --apply would settle, and settles nothing.
TEST_P(AddInto, ADryRunSaysWhatAKilledRunLeft) {
  Sandbox box;
  const Library library(box, GetParam());
  if (!library.ready()) GTEST_SKIP() << library.reason();
  const std::string lib = library.given();
  box.write("A.CAS", image_a());
  RunOptions hooked;
  hooked.environment = {{"QUERNIX_ADD_INTO_KILL_AT", "4"}};  // records flushed, none named
  ASSERT_TRUE(killed_by_hook(run_add(box, {"--apply", "--into", lib}, hooked)));
  const Outcome dry = run_add(box, {"--into", lib});
  EXPECT_EQ(dry.out,
            add_lines(root_of(box) + add_path("/A.CAS") +
                      ": would be completed from a killed run: into " + add_path(lib + "/A.CAS") +
                      "\n"
                      "A.CAS: left out: already in the catalogue: A (line 1)\n"
                      "1 image: 0 would be added, 1 already in the catalogue, 0 duplicates, 0 "
                      "left out\n"));
  EXPECT_EQ(dry.status, 0);
  EXPECT_TRUE(box.exists("A.CAS"));
  EXPECT_EQ(private_dirs(library.path()).size(), 1U);
}

INSTANTIATE_TEST_SUITE_P(Where, AddInto,
                         testing::Values(Where::SameFileSystem, Where::AnotherFileSystem),
                         where_name);

// An image that is in the library under its name already stays where it is.
TEST(AddIntoLibrary, AnImageAlreadyThereStays) {
  Sandbox box;
  box.make_directory("lib");
  box.write("lib/A.CAS", image_a());
  const Outcome outcome = run_add(box, {"--apply", "--into", "lib", "lib"});
  EXPECT_EQ(outcome.out,
            add_lines(add_path("lib/A.CAS") + ": added into " + add_path("lib/A.CAS") +
                      "\n    A\n    A.CAS\n    7\n"
                      "1 image: 1 added, 0 already in the catalogue, 0 duplicates, 0 left out\n" +
                      std::string(kCreatedOne)));
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(box.read("quernixa.txt"), "A\r\nA.CAS\r\n7\r\n");
  EXPECT_EQ(box.read("lib/A.CAS"), image_a());
  EXPECT_TRUE(private_dirs(box.work() / "lib").empty());
}

// What a killed run left for another catalogue is settled only by a run with that catalogue.
TEST(AddIntoLibrary, WhatWasLeftForAnotherCatalogueWaitsForIt) {
  Sandbox box;
  box.make_directory("lib");
  box.write("A.CAS", image_a());
  RunOptions hooked;
  hooked.environment = {{"QUERNIX_ADD_INTO_KILL_AT", "4"}};  // the record flushed, none named
  ASSERT_TRUE(killed_by_hook(
      run_add(box, {"--apply", "--into", "lib", "--catalogue", "other.txt"}, hooked)));
  box.make_directory("empty");  // no image: the status is the leftover's alone
  const Outcome elsewhere = run_add(box, {"--apply", "--into", "lib", "empty"});
  EXPECT_EQ(without_random_names(elsewhere.err),
            add_lines("quernix-add: " + add_path("lib/.quernix-add-*") +
                      ": left by a killed run that added to " + root_of(box) +
                      add_path("/other.txt") + "; a run with that catalogue completes it\n"));
  EXPECT_EQ(elsewhere.status, 1);
  EXPECT_TRUE(box.exists("A.CAS"));
  const Outcome own = run_add(box, {"--apply", "--into", "lib", "--catalogue", "other.txt"});
  EXPECT_EQ(own.out, add_lines(root_of(box) + add_path("/A.CAS") +
                               ": completed from a killed run: into " + add_path("lib/A.CAS") +
                               "\n"
                               "A.CAS: left out: already in the catalogue: A (line 1)\n"
                               "1 image: 0 added, 1 already in the catalogue, 0 duplicates, 0 "
                               "left out\n"));
  EXPECT_EQ(own.status, 0);
  EXPECT_FALSE(box.exists("A.CAS"));
  EXPECT_EQ(box.read("lib/A.CAS"), image_a());
}

// A journal that cannot be written takes every copy back before any record: the images stay
// where they were, the library as it was.
TEST(AddIntoLibrary, AJournalThatCannotBeWrittenTakesEveryCopyBack) {
  // There every image is copied whole, which the limit stops before the journal.
  if (windows_add()) GTEST_SKIP() << "the file-size limit is set through Linux";
  Sandbox box;
  box.make_directory("lib");
  box.write("A.CAS", image_a());
  RunOptions limited;
  limited.stdout_to = Output::Pipe;
  limited.stderr_to = Output::Pipe;
  limited.file_size_limit = 5;  // the journal's write fails; the link writes nothing
  const Outcome outcome = run_add(box, {"--apply", "--into", "lib"}, limited);
  EXPECT_EQ(outcome.err,
            "quernix-add: lib: the library's journal cannot be written (File too large); nothing "
            "written\n");
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.status, 2);
  EXPECT_FALSE(box.exists("quernixa.txt"));
  EXPECT_EQ(box.read("A.CAS"), image_a());
  EXPECT_TRUE(fs::is_empty(box.work() / "lib"));
}

// Holds a private folder of the library as a running quernix-add holds its own: a lock on
// Linux, on Windows an open with delete access that shares no deletion, by hold.exe.
class FolderHolder {
 public:
  FolderHolder(const Sandbox& box, const std::string& folder) {
    if (windows_add()) {
      RunOptions options;
      options.command = {"wine", std::getenv("QUERNIX_HOLDER")};
      options.capture = "holder";
      windows_.emplace(box, std::vector<std::string>{"folder", add_path(folder)}, options);
      if (!windows_->wait_for_output("held\r\n")) ADD_FAILURE() << "hold.exe holds nothing";
      return;
    }
    fd_ = ::open((box.work() / folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0 || ::flock(fd_, LOCK_EX | LOCK_NB) != 0) ADD_FAILURE() << "cannot lock " << folder;
  }
  FolderHolder(const FolderHolder&) = delete;
  FolderHolder& operator=(const FolderHolder&) = delete;
  ~FolderHolder() {
    if (windows_) windows_->finish();
    if (fd_ >= 0) ::close(fd_);
  }

  static bool available() { return !windows_add() || std::getenv("QUERNIX_HOLDER") != nullptr; }

 private:
  std::optional<Running> windows_;
  int fd_ = -1;
};

// A private folder that a running run holds is never taken over: a killed run's folder, held
// so, is left as it is; let go, the next run settles it.
TEST(AddIntoLibrary, AFolderThatARunningRunHoldsIsLeftAlone) {
  if (!FolderHolder::available()) GTEST_SKIP() << "no hold.exe beside the Windows build";
  Sandbox box;
  box.make_directory("lib");
  box.write("A.CAS", image_a());
  RunOptions hooked;
  hooked.environment = {{"QUERNIX_ADD_INTO_KILL_AT", "3"}};  // the journal flushed, no record
  ASSERT_TRUE(killed_by_hook(run_add(box, {"--apply", "--into", "lib"}, hooked)));
  const std::vector<std::string> left = private_dirs(box.work() / "lib");
  ASSERT_EQ(left.size(), 1U);
  const std::string would_add = "A.CAS: would be added into " + add_path("lib/A.CAS") +
                                "\n    A\n    A.CAS\n    7\n"
                                "1 image: 1 would be added, 0 already in the catalogue, 0 "
                                "duplicates, 0 left out\n";
  {
    const FolderHolder held(box, "lib/" + left[0]);
    const Outcome dry = run_add(box, {"--into", "lib"});
    EXPECT_EQ(dry.out, add_lines(would_add));
    EXPECT_EQ(dry.err, "");
    EXPECT_EQ(dry.status, 0);
  }
  EXPECT_EQ(private_dirs(box.work() / "lib"), left);
  EXPECT_EQ(bytes_under(box.work() / "lib").count(image_a()), 1U);
  const Outcome dry = run_add(box, {"--into", "lib"});
  EXPECT_EQ(dry.out, add_lines(root_of(box) + add_path("/A.CAS") +
                               ": would be taken back from a killed run: its record was never "
                               "appended\n" +
                               would_add));
  EXPECT_EQ(dry.status, 0);
}

TEST(AddIntoLibrary, ThatIsNoFolderIsRefused) {
  Sandbox box;
  box.write("A.CAS", image_a());
  box.write("lib", "a file");
  const Outcome outcome = run_add(box, {"--apply", "--into", "lib"});
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, add_lines("quernix-add: lib: not a folder; nothing written\n"));
  EXPECT_EQ(outcome.status, 2);
  EXPECT_FALSE(box.exists("quernixa.txt"));
  EXPECT_TRUE(box.exists("A.CAS"));
}

}  // namespace
}  // namespace e2e
