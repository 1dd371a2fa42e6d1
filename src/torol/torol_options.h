// quernix-torol's command line, alike on every system: its options, the usage and the help.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "collection/collection.h"
#include "companion/command_line.h"
#include "companion/messages.h"
#include "companion/outcome.h"
#include "torol/torol_run.h"

namespace torol {

inline constexpr companion::Messages kSay("quernix-torol");

extern const std::string_view kUsage;
extern const std::string_view kHelp;

struct Options {
  Mode mode = Mode::DryRun;
  Match match = Match::NameAndRawCrc;
  std::string folder;
  std::optional<std::string> library;  // --keep-in
  std::vector<std::string> paths;      // none: the batch
  collection::Recursion recursion = collection::Recursion::Off;
  companion::Ask ask = companion::Ask::Run;
};

// The options: not done with the usage error that refuses the run.
Outcome parse_options(const std::vector<std::string>& words, Options& options);

}  // namespace torol
