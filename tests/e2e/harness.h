// Runs the program as a user would: in a fresh directory, with its standard streams captured.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace e2e {

// A fresh temporary directory for one run, removed with everything in it afterwards. The
// program runs in work(); its captured streams live beside it, out of reach of its scans.
class Sandbox {
 public:
  Sandbox();
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;
  ~Sandbox();

  const std::filesystem::path& work() const { return work_; }
  // The folder beside work() where a run's streams are captured; made on first use.
  std::filesystem::path capture(const std::string& name) const;

  void write(const std::filesystem::path& name, std::string_view bytes) const;
  std::string read(const std::filesystem::path& name) const;
  bool exists(const std::filesystem::path& name) const;
  void make_directory(const std::filesystem::path& name) const;
  void make_fifo(const std::filesystem::path& name) const;
  // Clears every write bit: the file is read-only, also for root.
  void make_read_only(const std::filesystem::path& name) const;

 private:
  std::filesystem::path root_;
  std::filesystem::path work_;
};

enum class Output {
  File,        // captured in a file
  DevFull,     // /dev/full: every write fails with no space left
  ClosedPipe,  // a pipe whose reader has gone
  Closed,      // no descriptor at all
  Terminal,    // a pseudo-terminal of its own, raw (no output processing), read until it closes
  // A pipe that the harness drains until every writer has closed it (Linux runs: a wineserver
  // that the run starts would hold it open).
  Pipe,
  // A non-blocking pipe of the smallest capacity, drained a little at a time: a write of more
  // than it holds finds it full.
  SlowNonBlockingPipe,
};

struct RunOptions {
  Output stdout_to = Output::File;
  Output stderr_to = Output::File;
  // An address-space limit for the program, in bytes; 0 for none.
  unsigned long long address_space = 0;
  // A file-size limit for the program (RLIMIT_FSIZE), in bytes; 0 for none. It holds for
  // captured streams too: capture standard output with Output::Pipe.
  unsigned long long file_size_limit = 0;
  // A limit on the program's open descriptors (RLIMIT_NOFILE), standard streams included; 0 for
  // none. The program then starts with its standard streams alone.
  unsigned long long open_files = 0;
  // The permissions of work() for the run, set last (after `unprivileged` opens it to everyone).
  std::optional<std::filesystem::perms> work_permissions = {};
  // Start the program with standard input closed.
  bool stdin_closed = false;
  // Run the program where /dev is empty (a mount namespace of its own, as in a container
  // without /dev). Where that cannot be set up the run ends with kNoNamespace.
  bool without_dev = false;
  // The same for /proc (a container without it).
  bool without_proc = false;
  // Where the streams are captured, beside work(): two runs at once need two places.
  std::string capture = "io";
  // Run as the unprivileged user nobody when the suite runs as root, so that permissions hold
  // (work() is opened to everyone for it).
  bool unprivileged = false;
  // Another program built with the suite, started instead of program_command().
  std::vector<std::string> command = {};
  // LC_ALL for the program, when set (a UTF-8 locale, or "C" for one that is not).
  std::optional<std::string> locale = {};
  // More environment variables for the program, such as a test build's hook.
  std::vector<std::pair<std::string, std::string>> environment = {};
  // Windows only: the exact command line to start the program with, instead of `args`.
  std::optional<std::string> command_line = {};
  // Windows only, with command_line: the program's standard output and error are a console of
  // their own, and `out` is what that console shows (on_console.exe), UTF-8 lines ended by LF.
  // Wine makes a console only where a standard stream is a terminal: set stderr_to Terminal.
  bool on_console = false;
};

// Whether the suite was built with the sanitizers, whose programs reserve far more address
// space than an `address_space` limit leaves.
#ifdef QUERNIX_SANITIZED
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif

// The exit status of a run whose `without_dev` or `without_proc` could not be set up.
inline constexpr int kNoNamespace = 125;

struct Outcome {
  std::string out;
  std::string err;
  int status = -1;  // the exit status, or -1 when a signal ended the program
  int signal = 0;
};

// The command that starts the program: QUERNIX_CMD (words separated by blanks, such as
// "wine /path/quernix.exe") when it is set, else the program built with this suite.
std::vector<std::string> program_command();

// True when the program runs as a Windows program (QUERNIX_CMD names an .exe).
bool windows_program();

// True when a Windows program can be started with an exact command line (QUERNIX_LAUNCHER names
// the launcher that does it).
bool have_launcher();

// True when a Windows program can be run on a console read back (QUERNIX_CONSOLE_RUNNER).
bool have_console_runner();

// Runs a Windows tool, such as attrib, in work() under the same Wine; its exit status.
int run_windows_tool(const Sandbox& box, const std::vector<std::string>& words);

Outcome run(const Sandbox& box, const std::vector<std::string>& args, std::string_view input,
            const RunOptions& options = {});

// Sets an environment variable for the runs a test starts, and restores it afterwards.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const std::string& value);
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;
  ~ScopedEnvironment();

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// The Hungarian locale for the runs a test starts, while it lives: Wine takes its code pages
// from the glibc locale, and hu_HU gives ANSI 1250 and OEM 852. Made with localedef beside the
// sandbox's work(); empty() when it cannot be made here (the reason in why()).
class HungarianLocale {
 public:
  explicit HungarianLocale(const Sandbox& box);
  bool empty() const { return !locpath_; }
  const std::string& why() const { return why_; }

 private:
  std::string why_;
  std::optional<ScopedEnvironment> locpath_;
  std::optional<ScopedEnvironment> lc_all_;
};

// Holds an open-file-description write lock on a file of the sandbox, as another writer would,
// for as long as it lives.
class WriteLock {
 public:
  WriteLock(const Sandbox& box, const std::filesystem::path& name);
  WriteLock(const WriteLock&) = delete;
  WriteLock& operator=(const WriteLock&) = delete;
  ~WriteLock();

 private:
  int fd_ = -1;
};

// A run whose standard input is a pipe that stays open until finish(): a query-mode run that
// waits at its prompt, for as long as a test needs it waiting. Its output goes to no terminal.
class Running {
 public:
  Running(const Sandbox& box, const std::vector<std::string>& args, const RunOptions& options = {});
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;
  ~Running();

  // Waits until the captured standard output ends with `text`; false if the program ended
  // without it or it did not come within a generous while.
  bool wait_for_output(std::string_view text);
  void send(std::string_view input);
  void signal(int number);
  int pid() const { return pid_; }
  // Closes standard input and waits for the end.
  Outcome finish();

 private:
  const Sandbox& box_;
  RunOptions options_;
  int pid_ = -1;
  int input_ = -1;
};

// Waits for the prompt of a query-mode run, types `typed` and waits for its wait for ENTER;
// false when either does not come.
bool answer_query(Running& program, std::string_view typed);

}  // namespace e2e
