// quernix-add's append is whole: killed or signalled at each step of it, with the catalogue
// created by two adders at once or renamed under it, and out of memory after it. The program is
// stopped at a step by QUERNIX_ADD_STOP_AT, so that every case is the same on every run; on
// Windows, where it ends itself there instead, the kills alone are shown.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "e2e/companions.h"
#include "e2e/harness.h"
#include "support/fixtures.h"
#include "support/report_texts.h"

namespace e2e {
namespace {
namespace fs = std::filesystem;

const fixtures::Record kGame{"J\xE1t\xE9k", "GAME.CAS", "384"};
const std::string kOld = fixtures::catalogue({kGame});
constexpr std::string_view kNote = "quernixa.txt.quernix-add-size";

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Outcome add(const Sandbox& box, const std::vector<std::string>& args, RunOptions options = {}) {
  return run_add(box, args, options);
}

std::string keeps_no_copy() { return add_lines(fixtures::kAddKeepsNoCopy); }

// The status of a Windows run that ended itself at its step, as a killed Linux program shows.
constexpr int kKilledHere = 137;

constexpr const char* kStopsOnLinux =
    "a Windows program at a step is ended, never stopped and continued";

// quernix-add --apply, stopped by itself at `step` and held there until the test goes on; with
// no step, started and left to run.
class Adder {
 public:
  Adder(const Sandbox& box, const std::string& step) : folder_(box.capture("adder")) {
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
      const int out = ::open((folder_ / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err = ::open((folder_ / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int in = ::open("/dev/null", O_RDONLY);
      if (out < 0 || err < 0 || in < 0 || ::chdir(box.work().c_str()) != 0) ::_exit(126);
      ::dup2(in, STDIN_FILENO);
      ::dup2(out, STDOUT_FILENO);
      ::dup2(err, STDERR_FILENO);
      if (!step.empty()) ::setenv("QUERNIX_ADD_STOP_AT", step.c_str(), 1);
      ::setenv("LC_ALL", "C", 1);
      ::execl(QUERNIX_ADD_BINARY, QUERNIX_ADD_BINARY, "--apply", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    if (step.empty()) return;
    int status = 0;
    while (::waitpid(pid_, &status, WUNTRACED) < 0) {
      if (errno != EINTR) throw std::runtime_error("waitpid");
    }
    stopped_ = WIFSTOPPED(status);
    if (!stopped_) {
      ended_ = status;
      pid_ = -1;
    }
  }
  Adder(const Adder&) = delete;
  Adder& operator=(const Adder&) = delete;
  ~Adder() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }

  bool stopped() const { return stopped_; }

  // Sends `number` (none for 0), lets the program go on, and waits for its end.
  Outcome finish(int number = 0) {
    if (pid_ > 0) {
      if (number != 0) ::kill(pid_, number);
      ::kill(pid_, SIGCONT);
      while (::waitpid(pid_, &ended_, 0) < 0) {
        if (errno != EINTR) throw std::runtime_error("waitpid");
      }
      pid_ = -1;
    }
    Outcome outcome;
    outcome.out = slurp(folder_ / "stdout");
    outcome.err = slurp(folder_ / "stderr");
    if (WIFEXITED(ended_)) outcome.status = WEXITSTATUS(ended_);
    if (WIFSIGNALED(ended_)) outcome.signal = WTERMSIG(ended_);
    return outcome;
  }

 private:
  fs::path folder_;
  int pid_ = -1;
  int ended_ = 0;
  bool stopped_ = false;
};

// Images of raw CRCs 1 to `count`, named N1.CAS and on (more than a page of records), and the
// records they get, in the walk's byte order of names.
std::string write_images(const Sandbox& box, int count) {
  std::map<std::string, int> names;
  for (int i = 1; i <= count; ++i) names.emplace("N" + std::to_string(i), i);
  std::string records;
  for (const auto& [name, crc] : names) {
    std::string data;
    for (int left = crc; left > 0; left -= 200)
      data.push_back(static_cast<char>(std::min(left, 200)));
    box.write(name + ".CAS",
              fixtures::cas_image(1, static_cast<std::uint16_t>(16 + data.size()), data));
    records += name + "\r\n" + name + ".CAS\r\n" + std::to_string(crc) + "\r\n";
  }
  return records;
}

class AddWhole : public testing::Test {
 protected:
  Sandbox box;
};

// quernix-add --apply killed at `step`: stopped there and sent SIGKILL on Linux, ended there by
// itself on Windows. True when it ended so, having written nothing to standard output.
bool killed_at(const Sandbox& box, const std::string& step) {
  Outcome killed;
  if (windows_add()) {
    RunOptions options;
    options.environment = {{"QUERNIX_ADD_STOP_AT", step}};
    killed = add(box, {"--apply"}, options);
    return killed.status == kKilledHere && killed.out.empty();
  }
  Adder adder(box, step);
  if (!adder.stopped()) return false;
  killed = adder.finish(SIGKILL);
  return killed.signal == SIGKILL && killed.out.empty();
}

constexpr int kImages = 300;

// GAME.CAS, which the catalogue knows, and the new images.
std::string summary(std::string_view done) {
  return std::to_string(kImages + 1) + " images: " + std::to_string(kImages) + " " +
         std::string(done) + ", 1 already in the catalogue, 0 duplicates, 0 left out\n";
}

// Killed at each step: every reader meanwhile sees the catalogue as it was or with every record,
// the note says where it ended, and the next run cuts it back there, says so, and adds again.
TEST_F(AddWhole, AKillDuringTheAppendIsCutBackByTheNextRun) {
  struct Case {
    std::string step;
    bool records_seen;  // by a reader after the kill
    bool cut;           // bytes past the note
  };
  for (const Case& c :
       {Case{"noted", false, false}, Case{"hidden", false, true}, Case{"appended", true, true}}) {
    SCOPED_TRACE(c.step);
    Sandbox case_box;
    case_box.write("quernixa.txt", kOld);
    case_box.write("GAME.CAS", fixtures::game_image());
    const std::string records = write_images(case_box, kImages);
    ASSERT_GT(records.size(), 4096u);
    ASSERT_TRUE(killed_at(case_box, c.step));
    EXPECT_EQ(case_box.read(fs::path(kNote)), std::to_string(kOld.size()) + "\n");
    const std::string left = case_box.read("quernixa.txt");
    // Behind a Ctrl-Z, which ends the catalogue for every lookup, all but the first byte.
    const std::string expected_left = c.step == "noted"    ? kOld
                                      : c.step == "hidden" ? kOld + "\x1A" + records.substr(1)
                                                           : kOld + records;
    EXPECT_EQ(left, expected_left);

    const Outcome scan = run(case_box, {"GAME.CAS", "N1.CAS", "N300.CAS"}, "");
    EXPECT_EQ(scan.status, 0);
    EXPECT_NE(scan.out.find(fixtures::found("GAME.CAS", "J\xA0t\x82k", "GAME.CAS", "384")),
              std::string::npos)
        << scan.out;
    for (const int i : {1, 300}) {
      const std::string name = "N" + std::to_string(i);
      const std::string seen =
          c.records_seen ? fixtures::found(name + ".CAS", name, name + ".CAS", std::to_string(i))
                         : fixtures::not_found(name + ".CAS", i);
      EXPECT_NE(scan.out.find(seen), std::string::npos) << seen << "\nin\n" << scan.out;
    }

    const Outcome report = run_report(case_box, {"--tsv", "N1.CAS"});
    EXPECT_NE(report.out.find(c.records_seen ? "\nidentified\t1\t" : "\nunknown\t1\t"),
              std::string::npos)
        << report.out;

    const std::string cut = "quernix-add: quernixa.txt: cut back from " +
                            std::to_string(left.size()) + " to " + std::to_string(kOld.size()) +
                            " bytes, the size quernixa.txt.quernix-add-size holds from a run "
                            "stopped during its append\n";
    const Outcome dry = add(case_box, {});
    EXPECT_EQ(
        dry.err,
        add_lines(c.cut ? "quernix-add: quernixa.txt: read up to " + std::to_string(kOld.size()) +
                              " bytes of " + std::to_string(left.size()) +
                              ", the size quernixa.txt.quernix-add-size holds from a run "
                              "stopped during its append; --apply cuts it back first\n"
                        : std::string()) +
            keeps_no_copy());
    EXPECT_TRUE(dry.out.ends_with(add_lines(summary("would be added")))) << dry.out;
    EXPECT_EQ(case_box.read("quernixa.txt"), left);

    const Outcome next = add(case_box, {"--apply"});
    EXPECT_EQ(next.err, add_lines(c.cut ? cut : std::string()) + keeps_no_copy());
    EXPECT_EQ(next.status, 0);
    EXPECT_TRUE(next.out.ends_with(
        add_lines(summary("added") + "quernixa.txt: " + std::to_string(kOld.size()) +
                  " bytes before the append, " + std::to_string(kOld.size() + records.size()) +
                  " bytes after\n")))
        << next.out;
    EXPECT_EQ(case_box.read("quernixa.txt"), kOld + records);
    EXPECT_FALSE(case_box.exists(fs::path(kNote)));
  }
}

// SIGKILL the moment the catalogue first grows, wherever in the append that lands: a reader sees
// no part of the records, and the next run leaves the catalogue whole with all of them.
TEST_F(AddWhole, AKillTheMomentTheCatalogueGrows) {
  if (windows_add()) GTEST_SKIP() << "the watch of the catalogue's growth is Linux's (inotify)";
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    Sandbox case_box;
    case_box.write("quernixa.txt", kOld);
    const std::string records = write_images(case_box, kImages);
    const int watch = ::inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, (case_box.work() / "quernixa.txt").c_str(), IN_MODIFY), 0);
    {
      Adder adder(case_box, "");
      pollfd grown = {watch, POLLIN, 0};
      ASSERT_EQ(::poll(&grown, 1, 30'000), 1);
      adder.finish(SIGKILL);
    }
    ::close(watch);
    const std::string left = case_box.read("quernixa.txt");
    const std::string hidden = kOld + "\x1A" + records.substr(1);
    const bool whole = left == kOld + records;
    EXPECT_TRUE(whole || (left.size() > kOld.size() && hidden.starts_with(left)))
        << left.size() << " bytes";
    const Outcome report = run_report(case_box, {"--tsv", "N1.CAS"});
    EXPECT_NE(report.out.find(whole ? "\nidentified\t1\t" : "\nunknown\t1\t"), std::string::npos)
        << report.out;
    const Outcome next = add(case_box, {"--apply"});
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(case_box.read("quernixa.txt"), kOld + records);
    EXPECT_FALSE(case_box.exists(fs::path(kNote)));
  }
}

// A note that cannot be honoured is never guessed at: one beside no catalogue goes, one that
// holds no size or a size past the end stops the run.
TEST_F(AddWhole, ANoteThatCannotBeHonoured) {
  box.write("NEW.CAS", fixtures::cas_image(1, 17, "\x07"));
  box.write(fs::path(kNote), "5\n");
  const Outcome created = add(box, {"--apply"});
  EXPECT_EQ(created.err,
            add_lines("quernix-add: quernixa.txt: removed quernixa.txt.quernix-add-size, which "
                      "stood beside no catalogue\n") +
                keeps_no_copy());
  EXPECT_EQ(created.status, 0);
  EXPECT_EQ(box.read("quernixa.txt"), "NEW\r\nNEW.CAS\r\n7\r\n");
  EXPECT_FALSE(box.exists(fs::path(kNote)));

  for (const std::string note : {"99\n", "12 bytes\n", ""}) {
    SCOPED_TRACE(note);
    box.write("quernixa.txt", kOld);
    box.write(fs::path(kNote), note);
    const Outcome outcome = add(box, {"--apply"});
    EXPECT_EQ(outcome.err,
              add_lines("quernix-add: quernixa.txt: its size note quernixa.txt.quernix-add-size " +
                        std::string(note == "99\n" ? "holds a size past the catalogue's end"
                                                   : "holds no size") +
                        "; check the catalogue, then remove the note; nothing written\n"));
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(box.read("quernixa.txt"), kOld);
  }
}

// A catchable signal during the append waits for its end: the catalogue is whole, the note gone,
// and then the signal ends the program.
TEST_F(AddWhole, SignalsWaitForTheAppendToEnd) {
  if (windows_add()) GTEST_SKIP() << "signals are a Linux matter";
  for (const int number : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(number);
    Sandbox case_box;
    case_box.write("quernixa.txt", kOld);
    const std::string records = write_images(case_box, kImages);
    Adder adder(case_box, "hidden");
    ASSERT_TRUE(adder.stopped());
    const Outcome outcome = adder.finish(number);
    EXPECT_EQ(outcome.signal, number);
    EXPECT_EQ(case_box.read("quernixa.txt"), kOld + records);
    EXPECT_FALSE(case_box.exists(fs::path(kNote)));
  }
}

// Two adders and no catalogue yet: the first has its catalogue written, unnamed, when the second
// creates it. The first never replaces it: it reads the catalogue that now exists and appends.
TEST_F(AddWhole, TwoAddersCreatingTheCatalogue) {
  if (windows_add()) GTEST_SKIP() << kStopsOnLinux;
  box.write("NEW.CAS", fixtures::cas_image(1, 17, "\x07"));
  box.write("OTHER.CAS", fixtures::cas_image(1, 17, "\x09"));
  Adder first(box, "unnamed");
  ASSERT_TRUE(first.stopped());
  EXPECT_FALSE(box.exists("quernixa.txt"));  // unnamed until it is whole

  const std::string other = "OTHER\r\nOTHER.CAS\r\n9\r\n";
  const Outcome second = add(box, {"--apply", "OTHER.CAS"});
  EXPECT_EQ(second.status, 0);
  EXPECT_EQ(second.err, fixtures::kAddKeepsNoCopy);
  EXPECT_EQ(box.read("quernixa.txt"), other);

  const Outcome outcome = first.finish();
  EXPECT_EQ(outcome.err,
            "quernix-add: quernixa.txt: created by another program meanwhile; read again\n" +
                std::string(fixtures::kAddKeepsNoCopy));
  EXPECT_EQ(outcome.out,
            "NEW.CAS: added\n    NEW\n    NEW.CAS\n    7\n"
            "OTHER.CAS: left out: already in the catalogue: OTHER (line 1)\n"
            "2 images: 1 added, 1 already in the catalogue, 0 duplicates, 0 left out\n"
            "quernixa.txt: 21 bytes before the append, 38 bytes after\n");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(box.read("quernixa.txt"), other + "NEW\r\nNEW.CAS\r\n7\r\n");
  for (const auto& entry : fs::directory_iterator(box.work())) {
    EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
  }
}

// The names in the sandbox's folder, sorted: hidden ones too.
std::vector<std::string> entries(const Sandbox& box) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(box.work())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Killed while a new catalogue is written and flushed, before it has its name: no catalogue and
// no part of one; the next run creates it whole, and what the killed run left beside it goes.
TEST_F(AddWhole, AKillBeforeTheNewCatalogueIsNamed) {
  box.write("NEW.CAS", fixtures::cas_image(1, 17, "\x07"));
  ASSERT_TRUE(killed_at(box, "unnamed"));
  EXPECT_FALSE(box.exists("quernixa.txt"));
  const Outcome next = add(box, {"--apply"});
  EXPECT_EQ(next.err, keeps_no_copy());
  EXPECT_EQ(next.status, 0);
  EXPECT_EQ(box.read("quernixa.txt"), "NEW\r\nNEW.CAS\r\n7\r\n");
  EXPECT_EQ(entries(box), (std::vector<std::string>{"NEW.CAS", "quernixa.txt"}));
}

// On Windows a new catalogue is written under a hidden name, and what killed runs left under
// such names goes with the next creation; the hidden file of a run still going is held, and
// stays.
TEST_F(AddWhole, OnWindowsANewCatalogueRemovesOnlyWhatNobodyHolds) {
  if (!windows_add()) GTEST_SKIP() << "Linux makes a new catalogue unnamed";
  const char* const holder = std::getenv("QUERNIX_HOLDER");
  if (holder == nullptr) GTEST_SKIP() << "no hold.exe beside the Windows build";
  box.write("NEW.CAS", fixtures::cas_image(1, 17, "\x07"));
  box.write(".quernixa.txt.quernix-add-1", "left by a killed run");
  box.write(".quernixa.txt.quernix-add-2", "being written by a run");
  RunOptions options;
  options.command = {"wine", holder};
  options.capture = "holder";
  Running running(box, {"write", ".quernixa.txt.quernix-add-2"}, options);
  ASSERT_TRUE(running.wait_for_output("held\r\n"));
  const Outcome outcome = add(box, {"--apply"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(box.read("quernixa.txt"), "NEW\r\nNEW.CAS\r\n7\r\n");
  EXPECT_EQ(running.finish().status, 0);
  EXPECT_EQ(entries(box),
            (std::vector<std::string>{".quernixa.txt.quernix-add-2", "NEW.CAS", "quernixa.txt"}));
}

std::string identity(const fs::path& path) {
  struct stat st = {};
  if (::stat(path.c_str(), &st) != 0) throw std::runtime_error("stat");
  return "device " + std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev)) +
         ", inode " + std::to_string(st.st_ino);
}

// The catalogue renamed and another file put under its name, right before the append: nothing
// written; right after it: status 1, and the run says which file holds the records.
TEST_F(AddWhole, TheNameSwappedUnderTheAppend) {
  if (windows_add()) GTEST_SKIP() << kStopsOnLinux;
  const std::string record = "NEW\r\nNEW.CAS\r\n7\r\n";
  const std::string replacement = fixtures::catalogue({{"X", "X.CAS", "5"}});
  for (const std::string step : {"locked", "appended"}) {
    SCOPED_TRACE(step);
    Sandbox case_box;
    case_box.write("quernixa.txt", kOld);
    case_box.write("NEW.CAS", fixtures::cas_image(1, 17, "\x07"));
    Adder adder(case_box, step);
    ASSERT_TRUE(adder.stopped());
    fs::rename(case_box.work() / "quernixa.txt", case_box.work() / "moved.txt");
    case_box.write("quernixa.txt", replacement);
    const Outcome outcome = adder.finish();
    EXPECT_EQ(case_box.read("quernixa.txt"), replacement);
    EXPECT_FALSE(case_box.exists(fs::path(kNote)));
    if (step == "locked") {
      EXPECT_EQ(outcome.out, "");
      EXPECT_EQ(outcome.err,
                "quernix-add: quernixa.txt: its name leads to another file by now (renamed or "
                "replaced while it was read); nothing written\n");
      EXPECT_EQ(outcome.status, 2);
      EXPECT_EQ(case_box.read("moved.txt"), kOld);
    } else {
      const fs::path moved = case_box.work() / "moved.txt";
      EXPECT_EQ(outcome.err,
                "quernix-add: quernixa.txt: its name leads to another file by now: the records "
                "went into " +
                    moved.string() + " (" + identity(moved) + ")\n" +
                    std::string(fixtures::kAddKeepsNoCopy));
      EXPECT_EQ(outcome.out,
                "NEW.CAS: added\n    NEW\n    NEW.CAS\n    7\n"
                "1 image: 1 added, 0 already in the catalogue, 0 duplicates, 0 left out\n"
                "quernixa.txt: 22 bytes before the append, 39 bytes after\n");
      EXPECT_EQ(outcome.status, 1);
      EXPECT_EQ(case_box.read("moved.txt"), kOld + record);
    }
  }
}

// Each way of naming a new catalogue: by its descriptor (root), through /proc (a user), and under
// a hidden name in its folder where neither is open (a user without /proc). Nothing is left
// beside it.
TEST_F(AddWhole, ANewCatalogueIsNamedWhole) {
  struct Case {
    std::string label;
    bool unprivileged;
    bool without_proc;
  };
  for (const Case& c : {Case{"as root", false, false}, Case{"as a user", true, false},
                        Case{"as a user without /proc", true, true}}) {
    SCOPED_TRACE(c.label);
    if (windows_add() && (c.unprivileged || c.without_proc)) continue;  // Linux's ways only
    // The last case: the ones before it have run.
    if (c.without_proc && kSanitized) GTEST_SKIP() << "the sanitizers' runtime needs /proc";
    Sandbox case_box;
    case_box.write("NEW.CAS", fixtures::cas_image(1, 17, "\x07"));
    RunOptions options;
    options.unprivileged = c.unprivileged;
    options.without_proc = c.without_proc;
    const Outcome outcome = add(case_box, {"--apply"}, options);
    if (outcome.status == kNoNamespace) GTEST_SKIP() << "no mount namespace to hide /proc in";
    EXPECT_EQ(outcome.err, keeps_no_copy());
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(case_box.read("quernixa.txt"), "NEW\r\nNEW.CAS\r\n7\r\n");
    EXPECT_EQ(entries(case_box), (std::vector<std::string>{"NEW.CAS", "quernixa.txt"}));
  }
}

// A new catalogue renamed right after it was linked: the records are in the file it now is.
TEST_F(AddWhole, ANewCatalogueRenamedAfterItsLink) {
  if (windows_add()) GTEST_SKIP() << kStopsOnLinux;
  box.write("NEW.CAS", fixtures::cas_image(1, 17, "\x07"));
  Adder adder(box, "appended");
  ASSERT_TRUE(adder.stopped());
  const fs::path moved = box.work() / "moved.txt";
  fs::rename(box.work() / "quernixa.txt", moved);
  const Outcome outcome = adder.finish();
  EXPECT_EQ(outcome.err,
            "quernix-add: quernixa.txt: its name leads to another file by now: the records went "
            "into " +
                moved.string() + " (" + identity(moved) + ")\n" +
                std::string(fixtures::kAddKeepsNoCopy));
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(box.read("moved.txt"), "NEW\r\nNEW.CAS\r\n7\r\n");
  EXPECT_FALSE(box.exists("quernixa.txt"));
}

// Out of memory once the records are appended: status 1, and what was appended is said first.
// The limit is found by halving: the least address space in which the records are appended
// leaves too little for the report, which is much larger than the records.
TEST_F(AddWhole, OutOfMemoryAfterTheAppendSaysWhatWasAppended) {
  if (windows_add()) GTEST_SKIP() << "the address-space limit is set through Linux";
  if (kSanitized) GTEST_SKIP() << "the sanitizers reserve far more address space than the limit";
  box.write("quernixa.txt", kOld);
  box.write("NEW.CAS", fixtures::cas_image(1, 17, "\x07"));
  // Duplicates with long names: each is two long lines of the report, and no record.
  const std::string long_name(200, 'D');
  for (int i = 0; i < 3000; ++i) {
    box.write(long_name + std::to_string(i) + ".CAS", fixtures::cas_image(1, 17, "\x07"));
  }
  const auto grows = [&](unsigned long long limit, Outcome& outcome) {
    box.write("quernixa.txt", kOld);
    RunOptions options;
    options.address_space = limit;
    outcome = add(box, {"--apply"}, options);
    return box.read("quernixa.txt") != kOld;
  };
  Outcome outcome;
  unsigned long long low = 1ULL << 20;
  unsigned long long high = 1ULL << 30;
  constexpr unsigned long long kStep = 1ULL << 16;  // far below what the report needs
  ASSERT_FALSE(grows(low, outcome));
  ASSERT_TRUE(grows(high, outcome));
  EXPECT_EQ(outcome.status, 0);
  while (high - low > kStep) {
    const unsigned long long middle = low + (high - low) / 2;
    (grows(middle, outcome) ? high : low) = middle;
  }
  ASSERT_TRUE(grows(high, outcome));
  EXPECT_EQ(outcome.err,
            std::string(fixtures::kAddKeepsNoCopy) +
                "quernix-add: quernixa.txt: 1 record appended, 22 bytes before the append, 39 "
                "bytes after; the report could not be made (std::bad_alloc)\n");
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(box.read("quernixa.txt"), kOld + "NEW\r\nNEW.CAS\r\n7\r\n");
}

// Among images of one raw CRC the record takes the shortest name: the original, not its copy,
// though the copy comes first in byte order.
TEST_F(AddWhole, TheRecordTakesThePlainestName) {
  box.write("ZZZ - m\xC3\xA1solat.cas", fixtures::cas_image(1, 17, "\x07"));
  box.write("ZZZ.CAS", fixtures::cas_image(1, 17, "\x07"));
  const Outcome outcome = add(box, {"--apply"});
  EXPECT_EQ(outcome.out,
            add_lines("ZZZ - m\xC3\xA1solat.cas: left out: a duplicate of ZZZ.CAS\n"
                      "ZZZ.CAS: added\n    ZZZ\n    ZZZ.CAS\n    7\n"
                      "2 images: 1 added, 0 already in the catalogue, 1 duplicate, 0 left out\n"
                      "quernixa.txt: 0 bytes before the append (created), 17 bytes after\n"));
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(box.read("quernixa.txt"), "ZZZ\r\nZZZ.CAS\r\n7\r\n");
}

}  // namespace
}  // namespace e2e
