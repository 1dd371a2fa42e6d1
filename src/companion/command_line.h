// The command line of a companion program, read as Linux tools read theirs: long options
// anywhere before `--`, a value after its option or joined by `=`, `--help` and `--version`
// acting as soon as they come, `--` ending the options. A word is never split, expanded or
// read as a list: every operand names exactly what it spells (on Windows the walk expands a
// pattern in a PATH, as Windows programs do: see collection.h). On Windows `/?` alone is
// `--help`, and beside any other argument before `--` a usage error.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "companion/outcome.h"

namespace companion {

enum class Takes { Nothing, Value };

struct OptionRule {
  std::string_view name;  // "--apply"
  Takes takes = Takes::Nothing;
};

// Whether the program takes operands (PATHs) beside its options.
enum class Operands { None, Paths };

// What the command line asks for.
enum class Ask { Run, Help, Version };

class CommandLine {
 public:
  CommandLine(std::vector<OptionRule> rules, Operands operands);

  // Reads `words` (after the program's name). Not done with the usage error's reason, in the
  // words of every companion ("ARG: no such option"); the first such word decides.
  Outcome read(const std::vector<std::string>& words);

  Ask ask() const noexcept { return ask_; }
  bool given(std::string_view name) const;
  // The value of an option that takes one, when it was given.
  std::optional<std::string> value(std::string_view name) const;
  const std::vector<std::string>& operands() const noexcept { return operands_; }
  // Not done when both options were given: the later one is named. Done whenever the line asks
  // for the help or the version.
  Outcome exclusive(std::string_view one, std::string_view other) const;

 private:
  const OptionRule* rule(std::string_view name) const;
  Outcome take(const OptionRule& rule, std::string value);

  std::vector<OptionRule> rules_;
  Operands takes_operands_;
  Ask ask_ = Ask::Run;
  std::vector<std::pair<std::string_view, std::string>> given_;  // in the order given
  std::vector<std::string> operands_;
};

}  // namespace companion
