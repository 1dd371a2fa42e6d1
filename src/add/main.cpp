// quernix-add: grows the catalogue by the images it does not know yet.
#include <csignal>
#include <exception>
#include <string>
#include <string_view>

#include "add/options.h"
#include "add/run.h"
#include "companion/exit_status.h"
#include "companion/messages.h"
#include "companion/start.h"
#include "platform/console.h"
#include "platform/walk.h"

namespace {

using companion::code;
using companion::ExitStatus;

bool put(platform::Console& console, std::string_view text) {
  std::string reason;
  return console.write_out(companion::lines_for_people(text), reason);
}

int run(int argc, char** argv, platform::Console& console) {
  add::Options options;
  if (const companion::Outcome parsed =
          add::parse_options(platform::path_arguments(argc, argv), options);
      !parsed) {
    console.write_err(add::kSay.usage_error(parsed.reason()));
    return code(ExitStatus::Refused);
  }
  if (options.ask == companion::Ask::Help) {
    return put(console, add::kUsage) && put(console, add::kHelp) ? code(ExitStatus::AllWell)
                                                                 : code(ExitStatus::Refused);
  }
  if (options.ask == companion::Ask::Version) {
    return put(console, "quernix-add " QUERNIX_VERSION "\n") ? code(ExitStatus::AllWell)
                                                             : code(ExitStatus::Refused);
  }
#ifndef _WIN32
  // A write past the file-size limit, or to a closed pipe, must fail as a write: the catalogue
  // is then cut back, and the run ends with its reason.
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
#endif
  const std::unique_ptr<platform::Walk> walk = platform::open_walk();
  return code(add::run(options, *walk, console));
}

}  // namespace

int main(int argc, char** argv) {
  // Holds the standard descriptors the program was started without, so that the catalogue
  // never becomes standard output, and reports a fault in the program's own words.
  companion::start(add::kSay.program());
  // Names are shown in UTF-8 where the user's locale is a UTF-8 one (always on Windows, where
  // a console is written its characters).
  const std::unique_ptr<platform::Console> console = platform::open_console();
  try {
    return run(argc, argv, *console);
  } catch (const std::exception& error) {
    console->write_err(add::kSay.line(error.what()));
    return code(ExitStatus::Refused);
  }
}
