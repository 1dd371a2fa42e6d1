// quernix-torol: acts on the delete batch of a scan, on systems that cannot run it. Every file
// named there is checked again exactly as the scan checked it, and only a file that is still
// identified is deleted or moved.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform.h"
#include "quernix.h"
#include "torol_act.h"
#include "torol_batch.h"
#include "torol_check.h"

namespace torol {
namespace {

// Goes to standard error after a usage error, but to standard output for --help.
constexpr std::string_view kUsage = "Usage: quernix-torol [--apply | --move-to DIR]\n";
constexpr std::string_view kHelp =
    "Acts on torol.bat, the delete batch a scan wrote in the current folder. Every file\n"
    "named there is checked again as the scan checks it, and only a file that is still\n"
    "identified in quernixa.txt is acted on. Without an option nothing is changed: each\n"
    "line says what would be done.\n"
    "  --apply          delete the files that are still identified\n"
    "  --move-to DIR    move them into the existing folder DIR instead, never\n"
    "                   replacing a file there\n"
    "  --help           show this help\n"
    "  --version        show the version\n"
    "Exit status: 0 every line acted on, 1 some left alone, 2 refused (nothing changed).\n";

// The exit statuses are promised in kHelp, so the two must change together.
constexpr int kAllDone = 0;
constexpr int kSomeLeft = 1;
constexpr int kRefused = 2;

enum class Mode { DryRun, Apply, Move };

// `folder` has a meaning only when the mode is Move.
struct Options {
  Mode mode = Mode::DryRun;
  std::string folder;
  bool help = false;
  bool version = false;
};

// A write may take only part of the text, so the rest is sent in further rounds: if 10 of 30 bytes
// go out, the next call starts at the 11th. An interrupted call is repeated. Any other error ends
// the output silently, as there is nowhere left to report it.
void put(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

void say(std::string_view line) {
  // The line end is joined to the text first, so that both are handed to the system in one call.
  std::string text(line);
  text.push_back('\n');
  put(STDOUT_FILENO, text);
}

// For refusals before any file is acted on, since the message promises that nothing changed.
int refuse(std::string_view why) {
  put(STDERR_FILENO, "quernix-torol: " + std::string(why) + "; nothing changed\n");
  return kRefused;
}

// Shares its exit status with refuse, but shows the usage instead of that promise.
int usage_error(std::string_view why) {
  put(STDERR_FILENO, "quernix-torol: " + std::string(why) + "\n");
  put(STDERR_FILENO, kUsage);
  return kRefused;
}

// The options, or the usage error that refuses the run.
std::optional<std::string> parse_options(const std::vector<std::string_view>& words,
                                         Options& options) {
  // Kept apart from options.mode so that the two options are found to conflict in either order.
  bool apply = false;
  bool move = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string_view word = words[i];
    if (word == "--help") {
      // Parsing goes on after --help, so "--help --bogus" is still a usage error.
      options.help = true;
    } else if (word == "--version") {
      options.version = true;
    } else if (word == "--apply") {
      apply = true;
    } else if (word == "--move-to") {
      if (i + 1 == words.size()) return "--move-to needs a folder";
      move = true;
      // The next word is the folder whatever it looks like: "--move-to --apply" names a folder
      // called "--apply" and does not set `apply`. Given twice, the last folder counts.
      options.folder = words[++i];
    } else if (word.starts_with('-')) {
      return "unknown option '" + std::string(word) + "'";
    } else {
      return "unexpected argument '" + std::string(word) + "'";
    }
  }
  if (apply && move) return "--apply and --move-to exclude each other";
  // Without either option the mode stays a dry run, so changing files has to be asked for.
  options.mode = apply ? Mode::Apply : move ? Mode::Move : Mode::DryRun;
  return std::nullopt;
}

// Holds a descriptor for the whole run.
class Held {
 public:
  // Takes ownership, also of the -1 of a failed open, which the destructor skips. Copying is
  // barred because two copies would close the same descriptor twice.
  explicit Held(int fd) : fd_(fd) {}
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  ~Held() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

// Opens the batch, takes the read lock that a running scan's write lock refuses, and reads
// it whole; the lock stays while `held` lives.
std::optional<std::string> read_batch_file(std::optional<Held>& held, std::string& text) {
  const std::string name(quernix::kBatchName);
  // O_NOFOLLOW turns a link into the error ELOOP, told apart below. O_NONBLOCK keeps the open from
  // waiting for a writer if the name is a FIFO, and O_NOCTTY keeps a terminal from becoming the
  // controlling one.
  held.emplace(::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (held->get() < 0) {
    if (errno == ENOENT) return name + ": no such file (run the scan first)";
    if (errno == ELOOP) return name + ": a symbolic link, not a batch of the scan";
    return name + ": cannot be read (" + std::strerror(errno) + ")";
  }
  struct stat st;
  // Asks the open descriptor, so the answer is about the file that will be read, whatever happens
  // to the name.
  if (::fstat(held->get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    return name + ": not a regular file";
  }
  // Start and length stay 0, which covers the whole file however long it grows.
  struct flock lock = {};
  lock.l_type = F_RDLCK;
  lock.l_whence = SEEK_SET;
  // An open file description lock is not lost when another descriptor of the same file is closed,
  // as an ordinary fcntl lock would be. The three errors let through here mean that locks are not
  // to be had, and the run then goes on without one; other errors refuse it.
  if (::fcntl(held->get(), F_OFD_SETLK, &lock) != 0 && errno != ENOLCK && errno != EINVAL &&
      errno != EOPNOTSUPP) {
    return name + ": held by a running scan";
  }
  char buffer[16384];
  for (;;) {
    const ssize_t n = ::read(held->get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return name + ": cannot be read (" + std::strerror(errno) + ")";
    // Only a read of 0 bytes is the end; a short read just leads to another round.
    if (n == 0) return std::nullopt;
    text.append(buffer, static_cast<std::size_t>(n));
  }
}

// Tried once up front, so that a missing catalogue refuses the whole run instead of failing every
// line. The descriptor is closed again on return.
std::optional<std::string> catalogue_unreadable() {
  const std::string name(quernix::kCatalogueName);
  // No O_NOFOLLOW here: unlike the batch, the catalogue may be a symbolic link.
  const Held fd(::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0) return name + ": cannot be read (" + std::strerror(errno) + ")";
  struct stat st;
  if (::fstat(fd.get(), &st) != 0 || S_ISDIR(st.st_mode)) return name + ": a directory";
  return std::nullopt;
}

// What lstat and the name alone tell before the file is opened; empty when it may be checked.
std::string first_look(const std::string& name, struct stat& st) {
  // With a slash or a dot name the path could lead out of the current folder.
  if (name.find('/') != std::string::npos || name == "." || name == "..") {
    return "not a bare name of this folder";
  }
  if (name == quernix::kBatchName) return "the batch itself";
  if (name == quernix::kCatalogueName) return "the catalogue";
  // `st` is filled only from this point on; the earlier returns leave it untouched, so the caller
  // may read it only when the reason is empty.
  if (::lstat(name.c_str(), &st) != 0) {
    return errno == ENOENT ? "no such file"
                           : "cannot be looked at (" + std::string(std::strerror(errno)) + ")";
  }
  if (S_ISLNK(st.st_mode)) return "a symbolic link";
  if (!S_ISREG(st.st_mode)) return "not a regular file";
  // With a second hard link, removing this name would leave the data in place under the other.
  if (st.st_nlink != 1) return "has " + std::to_string(st.st_nlink) + " hard links";
  // Looks at the mode bits instead of asking for access, so that root is held to them too: mode
  // 0444 is refused for everyone.
  if ((st.st_mode & 0222) == 0) return "read-only (no write permission bit)";
  return {};
}

// Gives "out/a" for both "out" and "out/".
std::string joined(std::string folder, const std::string& name) {
  if (!folder.ends_with('/')) folder.push_back('/');
  return folder + name;
}

// Takes the batch line by line and prints the result of each at once. It keeps references to the
// options and the folder, which must outlive it. Every path through line() ends in exactly one
// call of done or left, so acted_ and left_ together make up the lines handled.
class Runner {
 public:
  Runner(platform::System& system, const Options& options, std::optional<Destination>& folder)
      : recheck_(system), options_(options), folder_(folder) {}

  void line(const BatchLine& line) {
    const std::string at = "line " + std::to_string(line.number) + ": ";
    if (!line.name) {
      left(at + "left alone: not a DEL line the scan writes");
      return;
    }
    const std::string& name = *line.name;
    const std::string head = at + name + ": ";
    const auto [earlier, fresh] = handled_.try_emplace(name, line.number);
    if (!fresh) {
      left(head + "left alone: already handled in this batch (line " +
           std::to_string(earlier->second) + ")");
      return;
    }
    struct stat st;
    std::string reason = first_look(name, st);
    Identified checked;
    // The order of the conditions matters: the re-check runs only after a clean first look, and
    // the identities are compared only once both are filled. A mismatch means that the name led to
    // another file when it was opened.
    if (reason.empty() && recheck_.check(name, checked, reason) &&
        (checked.id.device != st.st_dev || checked.id.number != st.st_ino)) {
      reason = "replaced while it was checked";
    }
    if (!reason.empty()) {
      left(head + "left alone: " + reason);
      return;
    }
    // Taken from the first lstat, since after a delete or move the name can no longer be asked.
    const auto size = static_cast<std::uintmax_t>(st.st_size);
    const std::string bytes = " (" + std::to_string(size) + " bytes)";
    switch (options_.mode) {
      // Comes after all the checks, so a dry run tells what they found, though not whether the act
      // itself would succeed.
      case Mode::DryRun:
        done(head + "would delete" + bytes, size);
        return;
      case Mode::Apply:
        if (delete_checked(name, checked.id, reason)) {
          done(head + "deleted" + bytes, size);
          return;
        }
        // Failed acts leave the switch with `reason` set and share the report below it.
        break;
      case Mode::Move:
        // `folder_` holds a value only in Move mode, where run fills it before the first line.
        if (!folder_->free(name)) {
          reason = "the name is taken in the folder";
        } else if (folder_->move_checked(name, *checked.file, checked.id, reason)) {
          done(head + "moved to " + joined(options_.folder, name) + bytes, size);
          return;
        }
        break;
    }
    left(head + "left alone: " + reason);
  }

  // The count of lines comes from the caller. A single line gives, for example, "1 line: 1 deleted
  // (512 bytes), 0 left alone".
  std::string summary(std::size_t lines) const {
    const char* verb = options_.mode == Mode::Apply  ? " deleted"
                       : options_.mode == Mode::Move ? " moved"
                                                     : " would be deleted";
    return std::to_string(lines) + (lines == 1 ? " line: " : " lines: ") + std::to_string(acted_) +
           verb + " (" + std::to_string(bytes_) + " bytes), " + std::to_string(left_) +
           " left alone";
  }

  bool all_acted() const { return left_ == 0; }

 private:
  void done(const std::string& text, std::uintmax_t size) {
    say(text);
    ++acted_;
    bytes_ += size;
  }
  // One call is enough to turn the exit status from 0 to 1.
  void left(const std::string& text) {
    say(text);
    ++left_;
  }

  Recheck recheck_;
  const Options& options_;
  std::optional<Destination>& folder_;
  std::map<std::string, std::size_t> handled_;
  std::size_t acted_ = 0;
  std::size_t left_ = 0;
  std::uintmax_t bytes_ = 0;
};

// Everything that can refuse the run comes before the first file is touched: the options, the
// target folder, the batch with its lock, and the catalogue. Only then are the lines handled in
// the order read_batch gives them.
int run(int argc, char** argv) {
  Options options;
  // Skips the program's name, so argc must be at least 1.
  const std::vector<std::string_view> words(argv + 1, argv + argc);
  if (const auto error = parse_options(words, options)) return usage_error(*error);
  // Answered before anything is opened, so help works in any folder; it wins over --version when
  // both are given.
  if (options.help) {
    put(STDOUT_FILENO, kUsage);
    put(STDOUT_FILENO, kHelp);
    return kAllDone;
  }
  if (options.version) {
    put(STDOUT_FILENO, "quernix-torol " QUERNIX_VERSION "\n");
    return kAllDone;
  }
  const std::unique_ptr<platform::System> system = platform::open_system(argc, argv);
  std::optional<Destination> folder;
  if (options.mode == Mode::Move) {
    // O_DIRECTORY makes the open fail for anything but a directory, and the folder is not created
    // when it is missing.
    const int fd = ::open(options.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return usage_error(options.folder + ": not an existing directory");
    folder.emplace(fd);
  }
  // Declared at this level so that the lock on the batch lasts until every line has been handled.
  std::optional<Held> batch;
  std::string text;
  if (const auto why = read_batch_file(batch, text)) return refuse(*why);
  if (const auto why = catalogue_unreadable()) return refuse(*why);
  const std::vector<BatchLine> lines = read_batch(text);
  Runner runner(*system, options, folder);
  for (const BatchLine& line : lines) runner.line(line);
  say(runner.summary(lines.size()));
  // With no lines at all nothing was left alone, so the status is 0.
  return runner.all_acted() ? kAllDone : kSomeLeft;
}

}  // namespace
}  // namespace torol

int main(int argc, char** argv) {
  try {
    return torol::run(argc, argv);
  } catch (const std::exception& error) {
    torol::put(STDERR_FILENO, std::string("quernix-torol: ") + error.what() + "\n");
    return 2;
  }
}
