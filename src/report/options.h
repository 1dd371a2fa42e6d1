// The command line of quernix-report.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "collection/collection.h"
#include "companion/command_line.h"
#include "companion/outcome.h"
#include "report/formats.h"

namespace report {

struct Options {
  Format format = Format::Table;
  Hashes hashes = Hashes::Off;  // --hashes; --dat computes them for its roms
  bool missing = false;
  collection::Recursion recursion = collection::Recursion::Off;
  std::string catalogue = "quernixa.txt";
  std::vector<std::string> paths;
  companion::Ask ask = companion::Ask::Run;
};

// The options of `words` (after the program's name); not done with the usage error.
companion::Outcome parse_options(const std::vector<std::string>& words, Options& options);

inline constexpr std::string_view kUsage =
    "Usage: quernix-report [--tsv | --json | --dat] [--hashes] [--missing] [--recursive]\n"
    "                      [--catalogue FILE] [PATH...]\n";
extern const std::string_view kHelp;

}  // namespace report
