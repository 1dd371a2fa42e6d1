// quernix-torol: acts on the delete batch of a scan, on systems that cannot run it. Every file
// named there is checked again exactly as the scan checked it, and only a file that is still
// identified is deleted or moved.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/batch_line.h"
#include "core/catalogue.h"
#include "platform/platform.h"
#include "system/posix/platform_posix.h"
#include "torol/torol_act.h"
#include "torol/torol_batch.h"
#include "torol/torol_catalogue.h"
#include "torol/torol_leftovers.h"
#include "torol/torol_outcome.h"
#include "torol/torol_run.h"

namespace torol {
namespace {

constexpr std::string_view kUsage = "Usage: quernix-torol [--apply | --move-to DIR] [--by-crc]\n";
constexpr std::string_view kHelp =
    "Acts on torol.bat, the delete batch a scan wrote in the current folder. Every file\n"
    "named there is checked again as the scan checks it, and only a file that is still\n"
    "identified in quernixa.txt, under its own file name, is acted on. Without --apply or\n"
    "--move-to nothing is changed: each line says what would be done.\n"
    "  --apply          delete the files that are still identified\n"
    "  --move-to DIR    move them into the existing folder DIR instead, never\n"
    "                   replacing a file there\n"
    "  --by-crc         act also on a file whose raw CRC is catalogued under another\n"
    "                   file name (alone: show what that would do)\n"
    "  --help           show this help\n"
    "  --version        show the version\n"
    "Exit status: 0 every line acted on, 1 some left alone, 2 refused (nothing changed).\n";

// The exit statuses, as --help and the manual page give them.
enum class Exit : int {
  AllDone = 0,   // every line acted on
  SomeLeft = 1,  // some left alone
  Refused = 2,   // refused: nothing changed
};

struct Options {
  Mode mode = Mode::DryRun;
  Match match = Match::NameAndRawCrc;
  std::string folder;
  bool help = false;
  bool version = false;
};

// False when the stream took less than all of `text`.
bool put(int fd, std::string_view text) { return platform::posix::write_all(fd, text); }

bool say(std::string line) {
  line.push_back('\n');
  return put(STDOUT_FILENO, line);
}

Exit refuse(std::string_view why) {
  put(STDERR_FILENO, "quernix-torol: " + std::string(why) + "; nothing changed\n");
  return Exit::Refused;
}

Exit usage_error(std::string_view why) {
  put(STDERR_FILENO, "quernix-torol: " + std::string(why) + "\n");
  put(STDERR_FILENO, kUsage);
  return Exit::Refused;
}

// The options: not done with the usage error that refuses the run.
Outcome parse_options(const std::vector<std::string_view>& words, Options& options) {
  bool apply = false;
  bool move = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string_view word = words[i];
    if (word == "--help") {
      options.help = true;
    } else if (word == "--version") {
      options.version = true;
    } else if (word == "--by-crc") {
      options.match = Match::RawCrc;
    } else if (word == "--apply") {
      apply = true;
    } else if (word == "--move-to") {
      if (i + 1 == words.size()) return Outcome::failed("--move-to needs a folder");
      move = true;
      options.folder = words[++i];
    } else if (word.starts_with('-')) {
      return Outcome::failed("unknown option '" + std::string(word) + "'");
    } else {
      return Outcome::failed("unexpected argument '" + std::string(word) + "'");
    }
  }
  if (apply && move) return Outcome::failed("--apply and --move-to exclude each other");
  options.mode = apply ? Mode::Apply : move ? Mode::Move : Mode::DryRun;
  return {};
}

// Holds a descriptor for the whole run.
using Held = platform::posix::FdGuard;

// Opens the batch and takes the read lock that a running scan's write lock refuses; the lock
// stays while `held` lives. The batch is then read a line at a time.
Outcome open_batch_file(std::optional<Held>& held, platform::FileIdentity& id) {
  const std::string name(core::kBatchName);
  held.emplace(::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (held->get() < 0) {
    if (errno == ENOENT) return Outcome::failed(name + ": no such file (run the scan first)");
    if (errno == ELOOP) return Outcome::failed(name + ": a symbolic link, not a batch of the scan");
    return Outcome::failed(name + ": cannot be read (" + std::strerror(errno) + ")");
  }
  struct stat st;
  const platform::posix::Unfit unfit = ::fstat(held->get(), &st) == 0
                                           ? platform::posix::unfit_to_act_on(st)
                                           : platform::posix::Unfit::NotRegular;
  if (unfit == platform::posix::Unfit::NotRegular) {
    return Outcome::failed(name + ": not a regular file");
  }
  // The scan never writes a batch that has another name too.
  if (unfit == platform::posix::Unfit::HardLinks) {
    return Outcome::failed(name + ": has " + std::to_string(st.st_nlink) +
                           " hard links, not a batch of the scan");
  }
  id = {st.st_dev, st.st_ino};
  // A file system without such locks has no running scan to show either.
  if (const platform::IoResult locked = platform::posix::lock_whole(held->get(), F_RDLCK);
      locked != 0) {
    if (locked == platform::ioerror::kAccessDenied)
      return Outcome::failed(name + ": held by a running scan");
    return Outcome::failed(name + ": cannot be locked (" + std::strerror(errno) + ")");
  }
  return {};
}

Exit run(int argc, char** argv) {
  Options options;
  const std::vector<std::string_view> words(argv + 1, argv + argc);
  if (const Outcome parsed = parse_options(words, options); !parsed) {
    return usage_error(parsed.reason());
  }
  if (options.help) {
    return put(STDOUT_FILENO, kUsage) && put(STDOUT_FILENO, kHelp) ? Exit::AllDone : Exit::Refused;
  }
  if (options.version) {
    return put(STDOUT_FILENO, "quernix-torol " QUERNIX_VERSION "\n") ? Exit::AllDone
                                                                     : Exit::Refused;
  }
  const std::unique_ptr<platform::System> system = platform::open_system(argc, argv);
  std::optional<Destination> folder;
  if (options.mode == Mode::Move) {
    const int fd = ::open(options.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return usage_error(options.folder + ": not an existing directory");
    folder.emplace(fd);
  }
  std::optional<Held> batch;
  platform::FileIdentity batch_id;
  if (const Outcome opened = open_batch_file(batch, batch_id); !opened) {
    return refuse(opened.reason());
  }
  CatalogueSource catalogue;
  if (const Outcome taken = take_catalogue(catalogue); !taken) return refuse(taken.reason());
  Runner runner(*system, options.mode, options.match, options.folder, folder ? &*folder : nullptr,
                batch_id, std::move(catalogue));
  // The report is what tells the user which files went: one that could not be written must not
  // end the run as if all went well.
  bool reported = true;
  bool read_through = true;
  const auto cut_short = [&](const std::string& why) {
    read_through = false;
    put(STDERR_FILENO, "quernix-torol: torol.bat: the rest is not read (" + why + ")\n");
  };
  try {
    const auto report = [&](const std::string& text) { reported = say(text) && reported; };
    // What a killed run left comes back first, so that its lines find their files.
    restore_set_aside(options.mode == Mode::DryRun ? Leftovers::Report : Leftovers::Restore,
                      report);
    if (folder) remove_unfinished_copies(folder->fd(), options.folder, report);
    BatchReader reader(batch->get());
    BatchLine line;
    while (reader.next(line)) reported = say(runner.line(line)) && reported;
    if (reader.error() != 0) cut_short(std::strerror(reader.error()));
  } catch (const std::bad_alloc&) {
    cut_short("out of memory");
  } catch (const std::exception& error) {
    cut_short(error.what());
  }
  try {
    reported = say(runner.summary()) && reported;
  } catch (const std::exception&) {
    reported = false;  // what was done is done: no status 2 now
  }
  if (!reported) {
    put(STDERR_FILENO, "quernix-torol: standard output: the report could not be written\n");
    return Exit::SomeLeft;
  }
  return runner.all_acted() && read_through ? Exit::AllDone : Exit::SomeLeft;
}

}  // namespace
}  // namespace torol

int main(int argc, char** argv) {
  try {
    return static_cast<int>(torol::run(argc, argv));
  } catch (const std::exception& error) {
    torol::put(STDERR_FILENO, std::string("quernix-torol: ") + error.what() + "\n");
    return static_cast<int>(torol::Exit::Refused);
  }
}
