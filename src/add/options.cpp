/*
 * Turns the program's arguments into Options and holds the text of --help. CommandLine parses by a
 * table of accepted options, and its results are copied out only afterwards, so a failed read
 * leaves `options` as the caller passed it. Without their options, a run is a dry one, does not
 * recurse, and keeps the catalogue and library that `options` already held.
 */
#include "add/options.h"

#include "companion/command_line.h"

namespace add {

// main prints kUsage just before this, so the text has no usage line. The default catalogue name
// is written out here, but Options takes it from core::kCatalogueName: change both together.
const char* const kHelp =
    "Proposes a catalogue record for every CAS image that the catalogue does not know yet:\n"
    "its full name (the file name without its last extension), its file name and its raw\n"
    "CRC, the names in code page 1250. Without --apply nothing is written: each image's line\n"
    "says what would be done, and the exit status is the one --apply would end with.\n"
    "  PATH               an image, or a folder whose *.cas entries are taken (default .)\n"
    "  --apply            append the records to the catalogue\n"
    "  --catalogue FILE   the catalogue (default quernixa.txt)\n"
    "  --into LIBRARY     move each image that gets a record into the folder LIBRARY, under\n"
    "                     its record's file name (never replacing a file there); without it\n"
    "                     the catalogue keeps no copy of an image\n"
    "  --recursive        also take the images in the folders' subfolders\n"
    "  --help             show this help\n"
    "  --version          show the version\n"
    "Exit status: 0 every image added (or would be), known or a duplicate; 1 some left out,\n"
    "a PATH that does not exist, the write failed (nothing added), the catalogue's name led\n"
    "elsewhere after the append, or the report failed after it; 2 refused (nothing\n"
    "written); 3 an internal error.\n";

companion::Outcome parse_options(const std::vector<std::string>& args, Options& options) {
  // --help and --version need no entry here: line.ask() reports them.
  companion::CommandLine line({{"--apply"},
                               {"--recursive"},
                               {"--catalogue", companion::Takes::Value},
                               {"--into", companion::Takes::Value}},
                              companion::Operands::Paths);
  if (companion::Outcome read = line.read(args); !read) return read;
  options.ask = line.ask();
  options.apply = line.given("--apply");
  options.recursive = line.given("--recursive");
  if (const std::optional<std::string> catalogue = line.value("--catalogue")) {
    options.catalogue = *catalogue;
  }
  if (const std::optional<std::string> into = line.value("--into")) options.into = *into;
  // No default is put in here when no PATH is given: the list stays empty.
  options.paths = line.operands();
  return {};
}

}  // namespace add
