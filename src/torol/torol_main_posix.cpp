// quernix-torol: acts on the delete batch of a scan, on systems that cannot run it. Every file
// named there is checked again exactly as the scan checked it, and only a file that is still
// identified is deleted or moved.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "collection/collection.h"
#include "companion/command_line.h"
#include "companion/exit_status.h"
#include "companion/messages.h"
#include "companion/outcome.h"
#include "companion/start.h"
#include "core/batch_line.h"
#include "core/catalogue.h"
#include "platform/platform.h"
#include "platform/walk.h"
#include "system/posix/platform_posix.h"
#include "torol/torol_act.h"
#include "torol/torol_acting_posix.h"
#include "torol/torol_batch.h"
#include "torol/torol_catalogue.h"
#include "torol/torol_leftovers.h"
#include "torol/torol_library.h"
#include "torol/torol_options.h"
#include "torol/torol_paths.h"
#include "torol/torol_report.h"
#include "torol/torol_run.h"
#include "torol/torol_trash.h"

namespace torol {
namespace {

using companion::ExitStatus;

// False when the stream took less than all of `text`.
bool put(int fd, std::string_view text) { return platform::posix::write_all(fd, text); }

bool say(std::string line) {
  line.push_back('\n');
  return put(STDOUT_FILENO, line);
}

ExitStatus refuse(std::string_view why) {
  put(STDERR_FILENO, kSay.line(std::string(why) + "; nothing changed"));
  return ExitStatus::Refused;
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

// With PATHs the batch is not read, but its file is still never acted on: the file its name
// leads to now, if any.
platform::FileIdentity batch_identity() {
  struct stat st;
  if (::stat(std::string(core::kBatchName).c_str(), &st) != 0) return {};
  return {st.st_dev, st.st_ino};
}

ExitStatus run(int argc, char** argv) {
  Options options;
  if (const Outcome parsed = parse_options(platform::path_arguments(argc, argv), options);
      !parsed) {
    put(STDERR_FILENO, kSay.usage_error(parsed.reason()));
    return ExitStatus::Refused;
  }
  if (options.ask == companion::Ask::Help) {
    return put(STDOUT_FILENO, kUsage) && put(STDOUT_FILENO, kHelp) ? ExitStatus::AllWell
                                                                   : ExitStatus::Refused;
  }
  if (options.ask == companion::Ask::Version) {
    return put(STDOUT_FILENO, "quernix-torol " QUERNIX_VERSION "\n") ? ExitStatus::AllWell
                                                                     : ExitStatus::Refused;
  }
  // A write to a closed pipe, or beyond the file-size limit, must fail as a write: the report
  // then says it could not be written.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  const std::unique_ptr<platform::System> system = platform::posix::make_system(argc, argv);
  std::optional<Destination> folder;
  if (options.mode == Mode::Move) {
    const int fd = ::open(options.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return refuse(options.folder + ": not an existing directory");
    folder.emplace(fd);
  }
  if (options.library) {
    const Held library(::open(options.library->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (library.get() < 0) return refuse(*options.library + ": not an existing directory");
  }
  std::optional<Held> batch;
  platform::FileIdentity batch_id;
  if (!options.paths.empty()) {
    batch_id = batch_identity();
  } else if (const Outcome opened = open_batch_file(batch, batch_id); !opened) {
    return refuse(opened.reason());
  }
  CatalogueSource catalogue;
  if (const Outcome taken = take_catalogue(catalogue); !taken) return refuse(taken.reason());
  std::optional<Trash> trash;
  if (options.mode == Mode::Trash) trash.emplace();
  Acting acting(std::make_unique<Acting::State>(*system, folder ? &*folder : nullptr,
                                                trash ? &*trash : nullptr));
  Runner runner(acting, options.mode, options.match, options.folder, batch_id,
                std::move(catalogue));
  const std::unique_ptr<platform::Walk> walk = platform::open_walk();
  std::optional<Library> library;
  if (options.library) {
    // Walked once, before any file goes: the copies that count are those there now.
    library.emplace(*walk, *options.library);
    if (const Outcome indexed = library->index(); !indexed) return refuse(indexed.reason());
    runner.keep_in(*library);
  }
  Report report([](const std::string& text) { return say(text); },
                [](const std::string& text) { put(STDERR_FILENO, kSay.line(text)); },
                !options.paths.empty());
  bool missed = false;
  report.guard([&] {
    const auto line = [&report](const std::string& text) { report.line(text); };
    const Leftovers leftovers =
        options.mode == Mode::DryRun ? Leftovers::Report : Leftovers::Restore;
    if (folder) remove_unfinished_copies(folder->fd(), options.folder, line);
    if (!options.paths.empty()) {
      // Each folder's leftovers come back as the walk reaches it.
      PathRun paths(*walk, runner, acting.state(), leftovers, line,
                    [&report](const std::string& text) { report.error(text); });
      paths.run(options.paths, options.recursion);
      missed = paths.missed();
    } else {
      // What a killed run left comes back first, so that its lines find their files.
      restore_set_aside(leftovers, line);
      BatchReader reader(batch->get());
      BatchLine batch_line;
      while (reader.next(batch_line)) report.line(runner.line(batch_line));
      if (reader.error() != 0) report.cut_short(std::strerror(reader.error()));
    }
  });
  return report.end(runner, missed);
}

}  // namespace
}  // namespace torol

int main(int argc, char** argv) {
  companion::start(torol::kSay.program());
  try {
    return companion::code(torol::run(argc, argv));
  } catch (const std::exception& error) {
    torol::put(STDERR_FILENO, torol::kSay.line(error.what()));
    return companion::code(companion::ExitStatus::Refused);
  }
}
