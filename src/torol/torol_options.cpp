/*
 * Turns the command line into Options and holds the usage and help texts. The words are first read
 * against the table of known options, then checked for options that exclude each other, and only
 * then copied into Options. What is not given keeps its default there, so a bare command is a dry
 * run on the batch.
 */
#include "torol/torol_options.h"

#include <utility>

namespace torol {

// Ends in a newline because --help prints kHelp directly after it.
const std::string_view kUsage =
    "Usage: quernix-torol [--apply | --move-to DIR | --trash] [--keep-in LIBRARY] [--by-crc]\n"
    "                     [--recursive] [PATH...]\n";
// Adjacent literals join into one text, so the conditional parts must be whole lines. What it says
// of --trash on Windows has to agree with the refusal in that system's run().
const std::string_view kHelp =
    "Acts on torol.bat, the delete batch a scan wrote in the current folder, or, given\n"
    "PATHs, on their images: each file given and the *.cas files of each folder. Every\n"
    "file is checked again as the scan checks it, and only a file that is still\n"
    "identified in quernixa.txt, under its own file name, is acted on. Without --apply,\n"
    "--move-to or --trash nothing is changed: each line says what would be done.\n"
    "  --apply          delete the files that are still identified\n"
    "  --move-to DIR    move them into the existing folder DIR instead, never\n"
    "                   replacing a file there\n"
#ifdef _WIN32
    // The Recycle Bin takes a file by its name only, not by the handle it was checked on.
    "  --trash          refused on Windows, whose Recycle Bin takes a file by its name\n"
    "                   only, not as it was checked\n"
#else
    "  --trash          put them into the desktop's trash instead, from where its\n"
    "                   tools restore them\n"
#endif
    "  --keep-in LIBRARY  act only on a file of which the folder LIBRARY or one of\n"
    "                   its subfolders holds another copy, the same byte for byte\n"
    "                   (its name then need not be the catalogue's)\n"
    "  --by-crc         act also on a file whose raw CRC is catalogued under another\n"
    "                   file name (alone: show what that would do)\n"
    "  --recursive      with PATHs: the subfolders of each folder too\n"
    "  --help           show this help\n"
    "  --version        show the version\n"
#ifdef _WIN32
    "The catalogue keeps no copy of an image: prefer --move-to or --keep-in to a bare\n"
    "--apply.\n"
#else
    "The catalogue keeps no copy of an image: prefer --trash or --keep-in to a bare\n"
    "--apply.\n"
#endif
    "Exit status: 0 every line or image acted on, 1 some left alone or a PATH missing,\n"
    "2 refused (nothing changed), 3 an internal error.\n";

// On failure `options` may be partly filled: the refusal of --recursive comes after `ask` and
// `paths` are set. Callers must use it only on success.
Outcome parse_options(const std::vector<std::string>& words, Options& options) {
  companion::CommandLine line({{"--apply"},
                               {"--move-to", companion::Takes::Value},
                               {"--trash"},
                               {"--keep-in", companion::Takes::Value},
                               {"--by-crc"},
                               {"--recursive"}},
                              companion::Operands::Paths);
  if (Outcome read = line.read(words); !read) return read;
  // Each pair of the three modes is listed, so at most one of them is left when the mode is chosen
  // below.
  for (const auto& [one, other] :
       {std::pair{"--apply", "--move-to"}, std::pair{"--apply", "--trash"},
        std::pair{"--move-to", "--trash"}}) {
    if (Outcome alone = line.exclusive(one, other); !alone) return alone;
  }
  options.ask = line.ask();
  options.paths = line.operands();
  // A request for help or the version is let through without a PATH, as it acts on no file.
  if (line.given("--recursive")) {
    // The batch names files of one folder only.
    if (options.paths.empty() && options.ask == companion::Ask::Run) {
      return Outcome::failed("--recursive: needs a PATH");
    }
    options.recursion = collection::Recursion::On;
  }
  if (line.given("--by-crc")) options.match = Match::RawCrc;
  options.library = line.value("--keep-in");
  // Chosen by whether the option was given, not by its text: an empty DIR still means Move. With
  // none of the three the mode stays DryRun, even beside --by-crc or --keep-in.
  if (const std::optional<std::string> folder = line.value("--move-to")) {
    options.mode = Mode::Move;
    options.folder = *folder;
  } else if (line.given("--apply")) {
    options.mode = Mode::Apply;
  } else if (line.given("--trash")) {
    options.mode = Mode::Trash;
  }
  return {};
}

}  // namespace torol
