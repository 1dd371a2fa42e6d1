#include "add/options.h"

#include <CLI/CLI.hpp>
#include <algorithm>

namespace add {

const char* const kHelp =
    "Proposes a catalogue record for every CAS image that the catalogue does not know yet:\n"
    "its full name (the file name without its last extension), its file name and its raw\n"
    "CRC, the names in code page 1250. Without --apply nothing is written: each image's line\n"
    "says what would be done, and the exit status is the one --apply would end with.\n"
    "  PATH               an image, or a folder whose *.cas entries are taken (default .)\n"
    "  --apply            append the records to the catalogue\n"
    "  --catalogue FILE   the catalogue (default quernixa.txt)\n"
    "  --recursive        also take the images in the folders' subfolders\n"
    "  --help             show this help\n"
    "  --version          show the version\n"
    "Exit status: 0 every image added (or would be), known or a duplicate; 1 some left out,\n"
    "or the write failed (nothing added); 2 refused (nothing written).\n";

std::optional<std::string> parse_options(const std::vector<std::string>& args, Options& options) {
  CLI::App app;
  app.set_help_flag();  // the help is the program's own text, shown by the caller
  app.allow_extras(false);
  app.add_flag("--apply", options.apply);
  app.add_flag("--recursive", options.recursive);
  app.add_option("--catalogue", options.catalogue)->type_name("FILE");
  app.add_flag("--help", options.help);
  app.add_flag("--version", options.version);
  app.add_option("PATH", options.paths);
  // CLI11 takes the words last first.
  std::vector<std::string> words(args.rbegin(), args.rend());
  try {
    app.parse(words);
  } catch (const CLI::ParseError& error) {
    return std::string(error.what());
  }
  if (options.catalogue.empty()) return std::string("--catalogue needs a file name");
  return std::nullopt;
}

}  // namespace add
