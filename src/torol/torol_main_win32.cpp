// quernix-torol.exe: acts on the delete batch of a scan through the handle each file was checked
// on, so that no name swapped meanwhile can lead to another file.
#include <windows.h>

#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "collection/collection.h"
#include "companion/exit_status.h"
#include "companion/messages.h"
#include "companion/start.h"
#include "core/batch_line.h"
#include "platform/console.h"
#include "platform/walk.h"
#include "system/win32/held_file_win32.h"
#include "system/win32/win32_layer.h"
#include "torol/torol_acting_win32.h"
#include "torol/torol_batch.h"
#include "torol/torol_catalogue.h"
#include "torol/torol_library.h"
#include "torol/torol_met.h"
#include "torol/torol_options.h"
#include "torol/torol_report.h"
#include "torol/torol_run.h"
#include "torol/torol_shown.h"

namespace torol {
namespace {

using companion::ExitStatus;
using platform::win32::HeldFile;

// Both output streams of the run. It keeps a reference, so the console must outlive it.
class Output {
 public:
  explicit Output(platform::Console& console) : console_(console) {}
  // False when the stream took less than all of `text`.
  bool out(std::string_view text) {
    std::string reason;
    // The stream's reason is dropped; callers learn only that the text was not fully taken.
    return console_.write_out(text, reason);
  }
  bool say(std::string line) { return out(line.append(companion::kLineEnd)); }
  void err(const std::string& line) { console_.write_err(kSay.line(line)); }
  // Fit only for the time before the first file is acted on, since its words promise that nothing
  // changed.
  ExitStatus refuse(std::string_view why) {
    err(std::string(why) + "; nothing changed");
    return ExitStatus::Refused;
  }

 private:
  platform::Console& console_;
};

// The full path of the existing folder `path`; nothing when it is no folder.
std::optional<std::wstring> folder_path(const std::string& path) {
  const std::wstring wide = platform::win32::system_path(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit too, so a missing path would pass
  // the second test alone.
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return std::nullopt;
  }
  // Asked with no buffer, the call returns the size with the terminating null; with a buffer that
  // suffices, the length without it. For C:\x that is 5, then 4, and the resize below drops the
  // spare character.
  const DWORD needed = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (needed == 0) return std::nullopt;
  std::wstring full(needed, L'\0');
  const DWORD got = GetFullPathNameW(wide.c_str(), needed, full.data(), nullptr);
  // A result of `needed` or more means that the full path grew between the two calls and did not
  // fit, so the buffer holds nothing usable.
  if (got == 0 || got >= needed) return std::nullopt;
  full.resize(got);
  return full;
}

// Opens the batch, held sharing reading only: a running scan, which writes it, refuses the open.
Outcome open_batch_file(std::unique_ptr<HeldFile>& held, platform::FileIdentity& id) {
  const std::string name(core::kBatchName);
  // On success the handle stays in `held`, and the caller reads the batch through it. The refusals
  // below leave `id` untouched.
  if (const DWORD error = HeldFile::open(platform::win32::system_path(name), held); error != 0) {
    if (error == ERROR_FILE_NOT_FOUND) {
      return Outcome::failed(name + ": no such file (run the scan first)");
    }
    if (error == ERROR_SHARING_VIOLATION) return Outcome::failed(name + ": held by a running scan");
    return Outcome::failed(name + ": cannot be read (" + platform::win32::system_words(error) +
                           ")");
  }
  const platform::win32::HeldInfo& info = held->info();
  // Tested before the directory flag: a junction carries both, and would otherwise be reported as
  // not a regular file.
  if (info.reparse_point()) {
    return Outcome::failed(name + ": a link or junction, not a batch of the scan");
  }
  if (info.directory() || !info.disk) return Outcome::failed(name + ": not a regular file");
  if (info.links > 1) {
    return Outcome::failed(name + ": has " + std::to_string(info.links) +
                           " hard links, not a batch of the scan");
  }
  id = info.identity;
  return {};
}

// With PATHs the batch is not read, but its file is still never acted on.
platform::FileIdentity batch_identity() {
  std::unique_ptr<HeldFile> held;
  const std::wstring name = platform::win32::widen(core::kBatchName);
  // Asks for attributes only and shares everything, so another program's open of the batch for
  // reading or writing does not stand in the way. Backup semantics let the open succeed on a
  // folder too. A link is followed, so the identity is that of the file it leads to.
  const HANDLE handle = CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  // With no batch there, or one that cannot be opened, the identity stays empty and the run goes
  // on.
  if (handle == INVALID_HANDLE_VALUE) return {};
  BY_HANDLE_FILE_INFORMATION info;
  const bool known = GetFileInformationByHandle(handle, &info) != 0;
  CloseHandle(handle);
  if (!known) return {};
  // Widened before the shift, because shifting a 32-bit value by 32 is undefined. High 1 and low 2
  // give 0x100000002.
  return {info.dwVolumeSerialNumber,
          static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow};
}

// The batch's lines, each name from the OEM code page, in which the scan wrote it, as UTF-8.
bool next_line(BatchReader& reader, BatchLine& line) {
  // False both at the end and on a read error; the caller tells them apart by reader.error().
  if (!reader.next(line)) return false;
  if (line.name) {
    std::string utf8;
    if (platform::win32::oem_as_utf8(*line.name, utf8)) {
      line.name = std::move(utf8);
    } else {
      // A name that cannot be converted is dropped, but the line itself is still handed on, so the
      // runner answers for it too.
      line.name.reset();
    }
  }
  return true;
}

// Collects all images first and acts on them only when the walk is over. A PATH that does not
// exist sets `missed` and goes to the error stream, and the others are still handled.
void act_on_paths(platform::Walk& walk, Runner& runner, const Options& options, Report& report,
                  bool& missed) {
  runner.count_images();
  std::vector<Met> met;
  MetCollector collector(met, [&](const std::string& path, const std::string& reason) {
    missed = true;
    report.error(shown(path) + ": does not exist (" + reason + ")");
  });
  collection::walk(walk, options.paths, options.recursion, collector);
  // An image that the walk could not open still gets its line in the report, with the reason, but
  // is never passed on to be checked.
  for (const Met& one : met) {
    report.line(one.reason.empty()
                    ? runner.image(Target{std::string(collection::bare_name(one.path)), one.path})
                    : runner.image_left(one.path, shown(one.reason)));
  }
}

// Every check that can refuse the run stands before report.guard, within which files are first
// removed or moved. A new check that ends in refuse() belongs above it too, or its "nothing
// changed" may be untrue.
ExitStatus run(int argc, char** argv) {
  const std::unique_ptr<platform::Console> console = platform::open_console();
  Output output(*console);
  Options options;
  if (const Outcome parsed = parse_options(platform::path_arguments(argc, argv), options);
      !parsed) {
    // Written directly, not through output.err, which would pass the finished message through
    // kSay.line again.
    console->write_err(kSay.usage_error(parsed.reason()));
    return ExitStatus::Refused;
  }
  if (options.ask == companion::Ask::Help) {
    return output.out(companion::lines_for_people(std::string(kUsage) + std::string(kHelp)))
               ? ExitStatus::AllWell
               : ExitStatus::Refused;
  }
  if (options.ask == companion::Ask::Version) {
    return output.out(companion::lines_for_people("quernix-torol " QUERNIX_VERSION "\n"))
               ? ExitStatus::AllWell
               : ExitStatus::Refused;
  }
  // The Recycle Bin is reached through the shell by a file's name only: the checked handle
  // would have to be let go, after which the name could lead to another file.
  if (options.mode == Mode::Trash) {
    console->write_err(kSay.usage_error(
        "--trash: no Recycle Bin on Windows, which takes a file by its name only, not by the "
        "handle it was checked on; use --move-to DIR or --keep-in LIBRARY"));
    return ExitStatus::Refused;
  }
  const std::unique_ptr<platform::System> system = platform::win32::make_system();
  // Set in Move mode only, so the later tests of `into` also tell whether files are being moved.
  std::optional<std::wstring> into;
  if (options.mode == Mode::Move) {
    into = folder_path(options.folder);
    if (!into) return output.refuse(options.folder + ": not an existing directory");
  }
  // Only the existence of the folder is tested here; the full path is thrown away and the library
  // is walked under the path as given.
  if (options.library && !folder_path(*options.library)) {
    return output.refuse(*options.library + ": not an existing directory");
  }
  // Lives until the run returns: the reader below uses its handle, and the open handle keeps a
  // scan from writing the batch meanwhile. It stays null when PATHs are given.
  std::unique_ptr<HeldFile> batch;
  platform::FileIdentity batch_id;
  if (!options.paths.empty()) {
    batch_id = batch_identity();
  } else if (const Outcome opened = open_batch_file(batch, batch_id); !opened) {
    return output.refuse(opened.reason());
  }
  CatalogueSource catalogue;
  if (const Outcome taken = take_catalogue(catalogue); !taken) return output.refuse(taken.reason());
  Acting acting(std::make_unique<Acting::State>(*system, into));
  // The catalogue is moved into the runner, so `catalogue` must not be used after this.
  Runner runner(acting, options.mode, options.match, options.folder, batch_id,
                std::move(catalogue));
  const std::unique_ptr<platform::Walk> walk = platform::open_walk();
  std::optional<Library> library;
  if (options.library) {
    // Walked once, before any file goes: the copies that count are those there now.
    library.emplace(*walk, *options.library);
    if (const Outcome indexed = library->index(); !indexed) return output.refuse(indexed.reason());
    runner.keep_in(*library);
  }
  // The result of say goes back to the report, which can so learn that a line was lost; a failed
  // write to the error stream is not passed on.
  Report report([&output](const std::string& text) { return output.say(text); },
                [&output](const std::string& text) { output.err(text); }, !options.paths.empty());
  bool missed = false;
  report.guard([&] {
    // Done before this run moves its first file, so none of its own copies can be among those
    // found.
    if (into) {
      remove_unfinished_copies(*into, options.folder,
                               [&report](const std::string& text) { report.line(text); });
    }
    if (!options.paths.empty()) {
      act_on_paths(*walk, runner, options, report, missed);
    } else {
      // The reader's source: returns 0 with the count in `got`, or the Windows error code. At the
      // end of the file ReadFile succeeds with 0 bytes, so `got` is 0 and no error is set.
      BatchReader reader([&batch](std::span<char> into_buffer, std::size_t& got) {
        DWORD n = 0;
        // ReadFile counts in 32 bits while the buffer's size may be wider, so one call asks for at
        // most 0x10000000 bytes: a buffer of 0x20000000 is filled by half at most.
        const DWORD want =
            into_buffer.size() > 0x10000000 ? 0x10000000 : static_cast<DWORD>(into_buffer.size());
        got = 0;
        if (!ReadFile(batch->handle(), into_buffer.data(), want, &n, nullptr)) {
          return static_cast<int>(GetLastError());
        }
        got = n;
        return 0;
      });
      BatchLine line;
      while (next_line(reader, line)) report.line(runner.line(line));
      // The loop above ends alike at the end of the batch and on a failed read; only this test
      // keeps a partly read batch from passing for a whole one.
      if (reader.error() != 0) {
        report.cut_short(platform::win32::system_words(static_cast<DWORD>(reader.error())));
      }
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
    // The console that run opened is gone once the exception has left it, so the message goes
    // straight to the standard error handle.
    const std::string line = torol::kSay.line(error.what());
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), line.data(), static_cast<DWORD>(line.size()),
              &written, nullptr);
    return companion::code(companion::ExitStatus::Refused);
  }
}
