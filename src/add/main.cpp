// quernix-add: grows the catalogue by the images it does not know yet. Linux only.
#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <exception>
#include <string>
#include <string_view>

#include "add/options.h"
#include "add/run.h"
#include "companion/exit_status.h"
#include "companion/start.h"
#include "platform/walk.h"
#include "system/posix/platform_posix.h"

namespace {

using companion::code;
using companion::ExitStatus;

bool put(int fd, std::string_view text) { return platform::posix::write_all(fd, text); }

// Names are shown in UTF-8 when the user's locale is a UTF-8 one. The locale is only asked:
// the program keeps the "C" locale, so the system's words stay the same everywhere.
add::Names names_of_locale() {
  if (std::setlocale(LC_CTYPE, "") == nullptr) return add::Names::Bytes;
  const std::string_view codeset = ::nl_langinfo(CODESET);
  const bool utf8 = codeset == "UTF-8" || codeset == "utf8";
  std::setlocale(LC_CTYPE, "C");
  return utf8 ? add::Names::Utf8 : add::Names::Bytes;
}

int run(int argc, char** argv) {
  add::Options options;
  if (const companion::Outcome parsed =
          add::parse_options(platform::path_arguments(argc, argv), options);
      !parsed) {
    put(STDERR_FILENO, add::kSay.usage_error(parsed.reason()));
    return code(ExitStatus::Refused);
  }
  if (options.ask == companion::Ask::Help) {
    return put(STDOUT_FILENO, add::kUsage) && put(STDOUT_FILENO, add::kHelp)
               ? code(ExitStatus::AllWell)
               : code(ExitStatus::Refused);
  }
  if (options.ask == companion::Ask::Version) {
    return put(STDOUT_FILENO, "quernix-add " QUERNIX_VERSION "\n") ? code(ExitStatus::AllWell)
                                                                   : code(ExitStatus::Refused);
  }
  // A write past the file-size limit, or to a closed pipe, must fail as a write: the catalogue
  // is then cut back, and the run ends with its reason.
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
  const std::unique_ptr<platform::Walk> walk = platform::open_walk();
  return code(add::run(options, *walk, names_of_locale()));
}

}  // namespace

int main(int argc, char** argv) {
  // Holds the standard descriptors the program was started without, so that the catalogue
  // never becomes standard output, and reports a fault in the program's own words.
  companion::start(add::kSay.program());
  try {
    return run(argc, argv);
  } catch (const std::exception& error) {
    put(STDERR_FILENO, add::kSay.line(error.what()));
    return code(ExitStatus::Refused);
  }
}
