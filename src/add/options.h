// quernix-add's command line.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/catalogue.h"

namespace add {

struct Options {
  bool apply = false;
  bool recursive = false;
  std::string catalogue{core::kCatalogueName};
  std::vector<std::string> paths;  // none: the current folder, its entries named bare
  bool help = false;
  bool version = false;
};

inline constexpr const char* kUsage =
    "Usage: quernix-add [--apply] [--catalogue FILE] [--recursive] [PATH...]\n";
extern const char* const kHelp;

// The options of `args` (the words after the program's name), or the usage error that refuses
// the run.
std::optional<std::string> parse_options(const std::vector<std::string>& args, Options& options);

}  // namespace add
