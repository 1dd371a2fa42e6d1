/*
 * Starts the tested program as a child process in a temporary directory and gathers what it wrote
 * and how it ended. run() puts the input in a file, opens the terminals or pipes that the options
 * ask for, and calls spawn(), which forks and sets up the child before exec. The parent then drops
 * its copies of the write ends, reads terminals and pipes to their end, and only then lets
 * collect() wait for the child and read the streams captured in files. Running shares spawn() and
 * collect() but keeps standard input open in between, so that a test can talk to the program.
 * Parent and child find the capture files through the same Sandbox folder, and the environment
 * changes made by the scoped classes reach the child by inheritance.
 */
#include "e2e/harness.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "support/report_texts.h"

namespace e2e {
namespace fs = std::filesystem;

namespace {

// Takes the error from errno, so it has to follow the failed call directly.
[[noreturn]] void fail(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

// A file that cannot be opened reads as an empty string. wait_for_output() relies on this, as it
// may look before the child has created its stdout file.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A pseudo-terminal for one standard stream of a run. Raw, so that the bytes the program writes
// arrive as they are: no LF becomes CR LF.
struct Terminal {
  int master = -1;
  int slave = -1;
};

// Both descriptors are close-on-exec. The child reaches the slave through dup2, whose copy does
// not carry the flag, so after exec the program holds the terminal only as its standard streams
// and the master can see the end.
Terminal open_terminal() {
  Terminal t;
  if (::openpty(&t.master, &t.slave, nullptr, nullptr, nullptr) != 0) fail("openpty");
  termios mode = {};
  if (::tcgetattr(t.slave, &mode) != 0) fail("tcgetattr");
  ::cfmakeraw(&mode);
  if (::tcsetattr(t.slave, TCSANOW, &mode) != 0) fail("tcsetattr");
  ::fcntl(t.master, F_SETFD, FD_CLOEXEC);
  ::fcntl(t.slave, F_SETFD, FD_CLOEXEC);
  return t;
}

// The terminals of one run, by stream; a stream not on a terminal has none.
struct Terminals {
  std::optional<Terminal> out;
  std::optional<Terminal> err;

  explicit Terminals(const RunOptions& options) {
    if (options.stdout_to == Output::Terminal) out = open_terminal();
    if (options.stderr_to == Output::Terminal) err = open_terminal();
  }
  // The object owns its descriptors; a copy would close them a second time.
  Terminals(const Terminals&) = delete;
  Terminals& operator=(const Terminals&) = delete;
  ~Terminals() {
    for (const auto* t : {&out, &err}) {
      if (*t && (*t)->master >= 0) ::close((*t)->master);
      if (*t && (*t)->slave >= 0) ::close((*t)->slave);
    }
  }

  // In the parent, once the child has its copies: the master then reports the end (EIO) when
  // the program's side closes.
  void close_slaves() {
    // The -1 left behind keeps the destructor from closing the number again after it may have been
    // given to another file.
    for (auto* t : {&out, &err}) {
      if (*t) ::close(std::exchange((*t)->slave, -1));
    }
  }

  // Everything the program writes to its terminals, read while it runs until both close.
  void read_all(std::string& out_text, std::string& err_text) {
    // poll skips negative descriptors, so a stream without a terminal takes no part. With no
    // terminal at all the loop below does not run.
    pollfd fds[2] = {{out ? out->master : -1, POLLIN, 0}, {err ? err->master : -1, POLLIN, 0}};
    std::string* texts[2] = {&out_text, &err_text};
    while (fds[0].fd >= 0 || fds[1].fd >= 0) {
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        fail("poll");
      }
      for (int k = 0; k < 2; ++k) {
        // Tests for any event, not just POLLIN: a hang-up arrives as POLLHUP, and the read that
        // follows is what finds the end.
        if (fds[k].fd < 0 || fds[k].revents == 0) continue;
        char buffer[4096];
        const ssize_t n = ::read(fds[k].fd, buffer, sizeof buffer);
        if (n > 0) {
          texts[k]->append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
          // Only the poll entry is cleared; the master itself stays open until the destructor
          // closes it.
          fds[k].fd = -1;  // EIO: every descriptor of the program's side is closed
        }
      }
    }
  }
};

// Points `fd` of the child at what `where` asks for; `path` is used for Output::File, `terminal`
// for Output::Terminal.
void redirect(int fd, Output where, const fs::path& path, const std::optional<Terminal>& terminal) {
  // Runs between fork and exec, so a failure ends the child with _exit instead of an exception,
  // which would unwind into the test runner's code. The -1 stays when an open or pipe call fails
  // and is caught after the switch.
  int target = -1;
  switch (where) {
    case Output::Terminal:
      if (!terminal || ::dup2(terminal->slave, fd) < 0) ::_exit(126);
      return;
    case Output::File:
      target = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      break;
    case Output::DevFull:
      target = ::open("/dev/full", O_WRONLY);
      break;
    // The pipe is made in the child and its read end closed at once, so no process can read it and
    // a write raises SIGPIPE or fails with EPIPE.
    case Output::ClosedPipe: {
      int ends[2];
      if (::pipe(ends) == 0) {
        ::close(ends[0]);
        target = ends[1];
      }
      break;
    }
    case Output::Closed:
      ::close(fd);
      return;
    case Output::Pipe:
    case Output::SlowNonBlockingPipe:
      return;  // already in place: the write end of the harness's pipe
  }
  if (target < 0) ::_exit(126);
  ::dup2(target, fd);
  // open takes the lowest free number, which can be `fd` itself; closing it then would lose the
  // stream. With stdout closed and stderr sent to a file, open may return 1: dup2 copies it to 2,
  // and this close leaves 1 closed as asked.
  if (target != fd) ::close(target);
}

}  // namespace

Sandbox::Sandbox() {
  std::string pattern = (fs::temp_directory_path() / "quernix-e2e-XXXXXX").string();
  // mkdtemp replaces the X's in place, so the string must be writable and is the real path only
  // after the call.
  if (::mkdtemp(pattern.data()) == nullptr) fail("mkdtemp");
  root_ = pattern;
  work_ = root_ / "work";
  fs::create_directory(work_);
}

Sandbox::~Sandbox() {
  std::error_code ignored;
  // Read-only files and directories must not keep the tree from going.
  for (auto it = fs::recursive_directory_iterator(root_, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    // The rights are added before the iterator advances, because advancing is what opens a
    // directory and reads its entries.
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  fs::remove_all(root_, ignored);
}

void Sandbox::write(const fs::path& name, std::string_view bytes) const {
  std::ofstream out(work_ / name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write fixture " + name.string());
}

fs::path Sandbox::capture(const std::string& name) const {
  const fs::path folder = root_ / name;
  // An existing folder is no error here, so the parent, the child and collect() can each ask for
  // the same one.
  fs::create_directory(folder);
  return folder;
}

std::string Sandbox::read(const fs::path& name) const { return read_file(work_ / name); }

bool Sandbox::exists(const fs::path& name) const { return fs::exists(work_ / name); }

void Sandbox::make_directory(const fs::path& name) const { fs::create_directory(work_ / name); }

void Sandbox::make_fifo(const fs::path& name) const {
  if (::mkfifo((work_ / name).c_str(), 0644) != 0) fail("mkfifo");
}

void Sandbox::make_read_only(const fs::path& name) const {
  fs::permissions(work_ / name,
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
}

// An open-file-description lock belongs to this descriptor's open file, not to the process.
// F_WRLCK needs a file open for writing, hence O_RDWR; the zeroed length covers the whole file,
// and F_OFD_SETLK fails at once rather than waiting if another lock conflicts. O_CLOEXEC keeps a
// started program from inheriting the file and holding the lock beyond the destructor.
WriteLock::WriteLock(const Sandbox& box, const fs::path& name)
    : fd_(::open((box.work() / name).c_str(), O_RDWR | O_CLOEXEC)) {
  if (fd_ < 0) fail("open " + name.string());
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  if (::fcntl(fd_, F_OFD_SETLK, &lock) != 0) fail("lock " + name.string());
}

WriteLock::~WriteLock() { ::close(fd_); }

std::vector<std::string> program_command() {
  std::vector<std::string> words;
  // An empty variable counts as unset. Words are split at blanks with no quoting, so a path
  // containing a blank would become two words. The program must be the last word, since
  // windows_program() and spawn() look for it there.
  if (const char* command = std::getenv("QUERNIX_CMD"); command != nullptr && *command != '\0') {
    std::istringstream in(command);
    for (std::string word; in >> word;) words.push_back(word);
  } else {
    words.emplace_back(QUERNIX_BINARY);
  }
  return words;
}

bool windows_program() {
  const std::vector<std::string> command = program_command();
  // The comparison is case-sensitive: a name ending in .EXE does not count.
  return command.back().ends_with(".exe");
}

namespace {

bool piped(Output where) { return where == Output::Pipe || where == Output::SlowNonBlockingPipe; }

// The pipes of the streams that a run has captured through pipes; -1 where there is none.
struct Pipes {
  int out_read = -1;
  int out_write = -1;
  int err_read = -1;
  int err_write = -1;
};

Pipes make_pipes(const RunOptions& options) {
  Pipes pipes;
  int ends[2];
  if (piped(options.stdout_to)) {
    // Close-on-exec makes the original ends vanish at exec, leaving the program only the dup2
    // copies on its standard streams. A leftover write end would keep drain() from seeing the end.
    if (::pipe2(ends, O_CLOEXEC) != 0) fail("pipe");
    pipes.out_read = ends[0];
    pipes.out_write = ends[1];
    // The small capacity and O_NONBLOCK belong to the pipe and to the write end's open file, so
    // they hold for the child's dup2 copy too. The read end stays blocking.
    if (options.stdout_to == Output::SlowNonBlockingPipe) {
      ::fcntl(ends[1], F_SETPIPE_SZ, 4096);
      ::fcntl(ends[1], F_SETFL, ::fcntl(ends[1], F_GETFL) | O_NONBLOCK);
    }
  }
  if (piped(options.stderr_to)) {
    if (::pipe2(ends, O_CLOEXEC) != 0) fail("pipe");
    pipes.err_read = ends[0];
    pipes.err_write = ends[1];
  }
  return pipes;
}

// Reads the captured pipes until the program has closed them; a slow reader takes a little at a
// time, with a pause before each read.
void drain(Pipes& pipes, bool slow, Outcome& outcome) {
  // The parent's write ends go first: while one is open, read never reports the end and the loop
  // would not finish.
  if (pipes.out_write >= 0) ::close(std::exchange(pipes.out_write, -1));
  if (pipes.err_write >= 0) ::close(std::exchange(pipes.err_write, -1));
  for (;;) {
    pollfd fds[2] = {{pipes.out_read, POLLIN, 0}, {pipes.err_read, POLLIN, 0}};
    if (pipes.out_read < 0 && pipes.err_read < 0) return;
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      fail("poll");
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      // A reference to the member, so that closing it below stores -1 there; the poll array is
      // rebuilt from the members on each round.
      int& fd = i == 0 ? pipes.out_read : pipes.err_read;
      std::string& into = i == 0 ? outcome.out : outcome.err;
      if (i == 0 && slow) ::usleep(1000);
      char buffer[65536];
      // At 512 bytes a read with a 1 ms pause before each, emptying a full 4096-byte pipe takes
      // eight reads and at least 8 ms, which gives a fast writer time to find it full.
      const ssize_t n = ::read(fd, buffer, i == 0 && slow ? 512 : sizeof buffer);
      if (n > 0) {
        into.append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        ::close(std::exchange(fd, -1));
      }
    }
  }
}

// In the child: /dev, /proc or both as empty file systems of a mount namespace of its own.
void hide(const RunOptions& options) {
  // The mounts are made private, recursively, before anything is mounted, so that the empty file
  // systems do not spread to the host. Each step runs only if the one before it succeeded.
  if (::unshare(CLONE_NEWNS) != 0 ||
      ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
      (options.without_dev && ::mount("none", "/dev", "tmpfs", 0, nullptr) != 0) ||
      (options.without_proc && ::mount("none", "/proc", "tmpfs", 0, nullptr) != 0)) {
    ::_exit(kNoNamespace);
  }
}

pid_t spawn(const Sandbox& box, const std::vector<std::string>& args, const RunOptions& options,
            int input, const Terminals& terminals, const Pipes& pipes = {}) {
  // mkdtemp creates the root with mode 0700, which another user cannot pass through. It becomes
  // 0755 (0777 without group and others write) and work() 0777.
  if (options.unprivileged) {
    fs::permissions(box.work().parent_path(),
                    fs::perms::all & ~fs::perms::others_write & ~fs::perms::group_write);
    fs::permissions(box.work(), fs::perms::all);
  }
  if (options.work_permissions) fs::permissions(box.work(), *options.work_permissions);
  std::vector<std::string> words = options.command.empty() ? program_command() : options.command;
  // With a command line, the launcher takes the program's place and any words before it stay:
  // {"wine", "/path/quernix.exe"} becomes {"wine", launcher}, with the program's path handed over
  // in the environment. The launcher's variable must be set, which have_launcher() and
  // have_console_runner() check.
  const std::string app = words.back();
  if (options.command_line) {
    // which starts `app` with the line as it is
    words.back() = std::getenv(options.on_console ? "QUERNIX_CONSOLE_RUNNER" : "QUERNIX_LAUNCHER");
  } else {
    words.insert(words.end(), args.begin(), args.end());
  }
  // The pointers refer to the strings in `words`, which must not change from here until exec.
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) fail("fork");
  // A failed setup step that is checked ends the child with 126 and a failed exec with 127;
  // collect() reports these like any exit status of the program.
  if (pid == 0) {
    if (options.command_line) {
      ::setenv("QUERNIX_LAUNCH_APP", app.c_str(), 1);
      ::setenv("QUERNIX_LAUNCH_LINE", options.command_line->c_str(), 1);
    }
    if (::chdir(box.work().c_str()) != 0) ::_exit(126);
    if (::dup2(input, STDIN_FILENO) < 0) ::_exit(126);
    if (input != STDIN_FILENO) ::close(input);
    if (options.locale) ::setenv("LC_ALL", options.locale->c_str(), 1);
    // Applied after `locale`, so an LC_ALL entry in this list wins.
    for (const auto& [name, value] : options.environment) ::setenv(name.c_str(), value.c_str(), 1);
    if (pipes.out_write >= 0) ::dup2(pipes.out_write, STDOUT_FILENO);
    if (pipes.err_write >= 0) ::dup2(pipes.err_write, STDERR_FILENO);
    redirect(STDOUT_FILENO, options.stdout_to, box.capture(options.capture) / "stdout",
             terminals.out);
    redirect(STDERR_FILENO, options.stderr_to, box.capture(options.capture) / "stderr",
             terminals.err);
    if (options.stdin_closed) ::close(STDIN_FILENO);
    // Comes after the redirections, because Output::DevFull opens /dev/full, and before the change
    // of user, because mounting needs the privilege.
    if (options.without_dev || options.without_proc) hide(options);
    if (options.address_space != 0) {
      // Soft and hard limit are equal, so a program without privilege cannot raise it again.
      const rlimit limit{options.address_space, options.address_space};
      ::setrlimit(RLIMIT_AS, &limit);
    }
    if (options.open_files != 0) {
      // Counted from the standard streams alone: what the test runner left open goes first.
      ::close_range(3, ~0U, 0);
      // The limit bounds descriptor numbers: with 5, the numbers 0 to 4 are usable, which leaves
      // two beside the standard streams.
      const rlimit limit{options.open_files, options.open_files};
      ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    if (options.file_size_limit != 0) {
      const rlimit limit{options.file_size_limit, options.file_size_limit};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (options.unprivileged && ::geteuid() == 0) {
      constexpr uid_t kNobody = 65534;
      // The user changes last, since after setuid the process may no longer change its groups. All
      // earlier steps still run with the suite's own rights.
      if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
        ::_exit(126);
      }
    }
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  return pid;
}

// Waits before reading the files, so they hold everything the program itself wrote. Only streams
// captured in files are filled in; run() adds the others. A signal leaves status at -1.
Outcome collect(const Sandbox& box, pid_t pid, const RunOptions& options) {
  int wait_status = 0;
  while (::waitpid(pid, &wait_status, 0) < 0) {
    if (errno != EINTR) fail("waitpid");
  }
  Outcome outcome;
  if (WIFEXITED(wait_status)) {
    outcome.status = WEXITSTATUS(wait_status);
  } else if (WIFSIGNALED(wait_status)) {
    outcome.signal = WTERMSIG(wait_status);
  }
  const fs::path folder = box.capture(options.capture);
  if (options.stdout_to == Output::File) outcome.out = read_file(folder / "stdout");
  if (options.stderr_to == Output::File) outcome.err = read_file(folder / "stderr");
  return outcome;
}

}  // namespace

bool have_console_runner() {
  const char* runner = std::getenv("QUERNIX_CONSOLE_RUNNER");
  return windows_program() && runner != nullptr && fs::exists(runner);
}

bool have_launcher() {
  const char* launcher = std::getenv("QUERNIX_LAUNCHER");
  return windows_program() && launcher != nullptr && fs::exists(launcher);
}

int run_windows_tool(const Sandbox& box, const std::vector<std::string>& words) {
  std::vector<std::string> command = program_command();
  // For example, {"wine", "/path/quernix.exe"} with the words {"attrib", "+r", "a"} runs wine
  // attrib +r a.
  command.pop_back();  // the program itself: what is left starts Windows programs
  command.insert(command.end(), words.begin(), words.end());
  const pid_t pid = ::fork();
  if (pid < 0) fail("fork");
  if (pid == 0) {
    std::vector<char*> argv;
    for (std::string& word : command) argv.push_back(word.data());
    argv.push_back(nullptr);
    if (::chdir(box.work().c_str()) != 0) ::_exit(126);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  int wait_status = 0;
  while (::waitpid(pid, &wait_status, 0) < 0) {
    if (errno != EINTR) fail("waitpid");
  }
  // A tool ended by a signal gives -1, which no exit status can be.
  return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
}

Outcome run(const Sandbox& box, const std::vector<std::string>& args, std::string_view input,
            const RunOptions& options) {
  // Input comes from a file, so the harness need not feed the program while it also reads its
  // output.
  const fs::path in_path = box.capture(options.capture) / "stdin";
  {
    // The inner block closes the stream, which flushes it, before the file is opened for the
    // child.
    std::ofstream in(in_path, std::ios::binary | std::ios::trunc);
    in.write(input.data(), static_cast<std::streamsize>(input.size()));
  }
  const int in = ::open(in_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) fail("open stdin");
  Terminals terminals(options);
  Pipes pipes = make_pipes(options);
  const pid_t pid = spawn(box, args, options, in, terminals, pipes);
  ::close(in);
  terminals.close_slaves();
  std::string out_text;
  std::string err_text;
  // Reading comes before collect(): a program whose terminal or pipe is full blocks in write, and
  // waiting for it first would never end.
  terminals.read_all(out_text, err_text);
  Outcome drained;
  drain(pipes, options.stdout_to == Output::SlowNonBlockingPipe, drained);
  Outcome outcome = collect(box, pid, options);
  if (options.stdout_to == Output::Terminal) outcome.out = std::move(out_text);
  if (options.stderr_to == Output::Terminal) outcome.err = std::move(err_text);
  if (piped(options.stdout_to)) outcome.out = std::move(drained.out);
  if (piped(options.stderr_to)) outcome.err = std::move(drained.err);
  return outcome;
}

// Keeps a reference to the sandbox, which must outlive this object, but its own copy of the
// options.
Running::Running(const Sandbox& box, const std::vector<std::string>& args,
                 const RunOptions& options)
    : box_(box), options_(options) {
  if (options.stdout_to == Output::Terminal || options.stderr_to == Output::Terminal) {
    throw std::invalid_argument("a waiting run has no terminal");
  }
  int ends[2];
  // Without close-on-exec the program would inherit the write end of its own input and never see
  // the end that finish() signals by closing it.
  if (::pipe2(ends, O_CLOEXEC) != 0) fail("pipe");
  const Terminals none(options);
  pid_ = spawn(box, args, options, ends[0], none);
  ::close(ends[0]);
  input_ = ends[1];
}

Running::~Running() {
  if (input_ >= 0) ::close(input_);
  // Acts only if finish() has not completed: it sets pid_ to -1 once the child is reaped. The
  // check matters, as kill with -1 addresses every process the caller may signal.
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

bool Running::wait_for_output(std::string_view text) {
  // 3000 tries with a 10 ms pause make at least 30 seconds. Only the end of the output is
  // compared, so text followed by more output does not match.
  for (int tries = 0; tries < 3000; ++tries) {
    if (read_file(box_.capture(options_.capture) / "stdout").ends_with(text)) return true;
    // WNOWAIT leaves an ended child to be reaped by finish(), which still needs its status. With
    // WNOHANG a running child leaves si_pid at 0, hence the zeroed struct.
    siginfo_t info = {};
    if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid != 0) {
      // Looks once more, as the text may have been written between the read above and the
      // program's end.
      return read_file(box_.capture(options_.capture) / "stdout").ends_with(text);
    }
    ::usleep(10'000);
  }
  return false;
}

void Running::send(std::string_view input) {
  // The text goes out in one write, and a partial write counts as a failure.
  if (::write(input_, input.data(), input.size()) != static_cast<ssize_t>(input.size())) {
    fail("write stdin");
  }
}

void Running::signal(int number) { ::kill(pid_, number); }

Outcome Running::finish() {
  ::close(std::exchange(input_, -1));
  const Outcome outcome = collect(box_, pid_, options_);
  // Tells the destructor that the child is already reaped; its number may by now belong to another
  // process.
  pid_ = -1;
  return outcome;
}
bool answer_query(Running& program, std::string_view typed) {
  if (!program.wait_for_output(fixtures::kPrompt)) return false;
  program.send(typed);
  return program.wait_for_output(fixtures::kEnter);
}

// Keeps the `name` pointer itself, so the name must outlive the object, as a string literal does.
// The old value is copied before setenv, which may invalidate what getenv returned.
ScopedEnvironment::ScopedEnvironment(const char* name, const std::string& value) : name_(name) {
  if (const char* old = std::getenv(name)) old_ = old;
  ::setenv(name, value.c_str(), 1);
}

ScopedEnvironment::~ScopedEnvironment() {
  // A variable that was set but empty is restored as empty; one that was not set is removed again.
  if (old_) {
    ::setenv(name_, old_->c_str(), 1);
  } else {
    ::unsetenv(name_);
  }
}

HungarianLocale::HungarianLocale(const Sandbox& box) {
  if (!fs::exists("/usr/share/i18n/locales/hu_HU")) {
    why_ = "the hu_HU locale source is not installed";
    return;
  }
  const fs::path locales = box.capture("locales");
  const std::string make =
      "localedef -i hu_HU -f UTF-8 " + (locales / "hu_HU.UTF-8").string() + " >/dev/null 2>&1";
  // The exit status of localedef does not decide, only whether the locale is there afterwards; -1
  // means that no shell process could be created.
  if (std::system(make.c_str()) == -1 || !fs::exists(locales / "hu_HU.UTF-8")) {
    why_ = "localedef cannot make the hu_HU.UTF-8 locale";
    return;
  }
  // LOCPATH names the folder that holds the locale and LC_ALL the entry in it, so glibc needs
  // both. They are members, so the old values come back when this object goes.
  locpath_.emplace("LOCPATH", locales.string());
  lc_all_.emplace("LC_ALL", "hu_HU.UTF-8");
}

}  // namespace e2e
