// quernix-report: the process entry of the report library.
#include <exception>
#include <string>

#include "companion/exit_status.h"
#include "companion/start.h"
#include "platform/console.h"
#include "platform/walk.h"
#include "report/report_run.h"

int main(int argc, char** argv) {
  companion::start(report::kSay.program());
  const std::unique_ptr<platform::Console> console = platform::open_console();
  try {
    const std::unique_ptr<platform::Walk> walk = platform::open_walk();
    return report::run(platform::path_arguments(argc, argv), *walk, *console);
  } catch (const std::exception& error) {
    // Only a failed allocation gets here: the run has no other exception to let through.
    console->write_err(report::kSay.line(error.what()));
    return companion::code(companion::ExitStatus::Refused);
  }
}
