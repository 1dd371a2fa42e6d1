#include "report/options.h"

#include <CLI/CLI.hpp>

namespace report {

const std::string_view kHelp =
    "Checks every CAS image of a collection against the catalogue, reading only: each\n"
    "image's status, raw CRC and catalogue record, one result a line. A PATH is a file, or\n"
    "a folder whose *.cas entries are checked (default: the current folder).\n"
    "  --tsv             tab-separated values with a header line\n"
    "  --json            JSON Lines, one object a result\n"
    "  --missing         then list the catalogue's records that no image matched\n"
    "  --recursive       go into subfolders too\n"
    "  --catalogue FILE  the catalogue to read (default: quernixa.txt)\n"
    "  --help            show this help\n"
    "  --version         show the version\n"
    "Exit status: 0 every image identified (and with --missing no record left), 1 anything\n"
    "else found, 2 a usage error, an unreadable catalogue or a PATH that does not exist.\n";

bool parse_options(const std::vector<std::string>& words, Options& options, std::string& error) {
  CLI::App app("quernix-report");
  app.set_help_flag();  // the help is the program's own, written above
  app.allow_windows_style_options(false);
  bool tsv = false;
  bool json = false;
  bool recursive = false;
  app.add_flag("--help", options.help);
  app.add_flag("--version", options.version);
  CLI::Option* tsv_option = app.add_flag("--tsv", tsv);
  app.add_flag("--json", json)->excludes(tsv_option);
  app.add_flag("--missing", options.missing);
  app.add_flag("--recursive", recursive);
  app.add_option("--catalogue", options.catalogue)->type_name("FILE");
  app.add_option("PATH", options.paths);
  // CLI11 takes the words last first.
  std::vector<std::string> reversed(words.rbegin(), words.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::ParseError& e) {
    error = e.what();
    return false;
  }
  options.format = json ? Format::Json : tsv ? Format::Tsv : Format::Table;
  options.recursion = recursive ? collection::Recursion::On : collection::Recursion::Off;
  return true;
}

}  // namespace report
