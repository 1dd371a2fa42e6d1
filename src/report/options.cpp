/*
 * Turns the command-line words into an Options and holds the help text. parse_options() declares
 * the flags to a CommandLine, lets it read the words, refuses clashing format flags, then copies
 * what was given over the defaults. A refusal returns at once and can leave the Options half
 * filled, so a caller may use them only after a successful Outcome.
 */
#include "report/options.h"

#include <utility>

#include "companion/command_line.h"

namespace report {

// The extern declaration in options.h gives this const external linkage; without that include,
// run() could not link to it. The exit statuses named at its end are decided by Reporter::finish()
// and Tally::status(), so they change together.
const std::string_view kHelp =
    "Checks every CAS image of a collection against the catalogue, reading only: each\n"
    "image's status, raw CRC and catalogue record, one result a line. A PATH is a file, or\n"
    "a folder whose *.cas entries are checked (default: the current folder).\n"
    "  --tsv             tab-separated values with a header line\n"
    "  --json            JSON Lines, one object a result\n"
    "  --dat             a Logiqx XML datafile, for DAT managers (computes the hashes)\n"
    "  --hashes          each image's CRC32, MD5 and SHA-1 too (with --tsv or --json)\n"
    "  --missing         then list the catalogue's records that no image matched\n"
    "  --recursive       go into subfolders too\n"
    "  --catalogue FILE  the catalogue to read (default: quernixa.txt)\n"
    "  --help            show this help\n"
    "  --version         show the version\n"
    "Exit status: 0 every image identified (and with --missing no record left), 1 anything\n"
    "else found or a PATH that does not exist, 2 refused (a usage error, an unreadable\n"
    "catalogue), 3 an internal error.\n";

companion::Outcome parse_options(const std::vector<std::string>& words, Options& options) {
  companion::CommandLine line({{"--tsv"},
                               {"--json"},
                               {"--dat"},
                               {"--hashes"},
                               {"--missing"},
                               {"--recursive"},
                               {"--catalogue", companion::Takes::Value}},
                              companion::Operands::Paths);
  if (companion::Outcome read = line.read(words); !read) return read;
  // Three formats make three pairs, each tested by itself.
  for (const auto& [one, other] :
       {std::pair{"--tsv", "--json"}, std::pair{"--tsv", "--dat"}, std::pair{"--json", "--dat"}}) {
    if (companion::Outcome only = line.exclusive(one, other); !only) return only;
  }
  options.ask = line.ask();
  // With none of the three flags, the format is the table.
  options.format = line.given("--json")  ? Format::Json
                   : line.given("--tsv") ? Format::Tsv
                   : line.given("--dat") ? Format::Dat
                                         : Format::Table;
  // --dat alone switches the hashes on, so the refusal below, which looks at the table only, never
  // meets it.
  options.hashes =
      line.given("--hashes") || options.format == Format::Dat ? Hashes::On : Hashes::Off;
  // The table for people has no room for 80 hex digits an image: a script asks for them.
  if (options.ask == companion::Ask::Run && options.format == Format::Table &&
      options.hashes == Hashes::On) {
    return companion::Outcome::failed("--hashes: only with --tsv, --json or --dat");
  }
  options.missing = line.given("--missing");
  options.recursion =
      line.given("--recursive") ? collection::Recursion::On : collection::Recursion::Off;
  // Without the flag, the default name set in Options stays.
  if (const std::optional<std::string> catalogue = line.value("--catalogue")) {
    options.catalogue = *catalogue;
  }
  options.paths = line.operands();
  return {};
}

}  // namespace report
