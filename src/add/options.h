// quernix-add's command line.
#pragma once

#include <string>
#include <vector>

#include "companion/command_line.h"
#include "companion/outcome.h"
#include "core/catalogue.h"

namespace add {

struct Options {
  bool apply = false;
  bool recursive = false;
  std::string catalogue{core::kCatalogueName};
  std::string into;                // the library folder, or none
  std::vector<std::string> paths;  // none: the current folder, its entries named bare
  companion::Ask ask = companion::Ask::Run;
};

inline constexpr const char* kUsage =
    "Usage: quernix-add [--apply] [--catalogue FILE] [--into LIBRARY] [--recursive] [PATH...]\n";
extern const char* const kHelp;

// The options of `args` (the words after the program's name): not done with the usage error
// that refuses the run.
companion::Outcome parse_options(const std::vector<std::string>& args, Options& options);

}  // namespace add
