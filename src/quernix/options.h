// What the command line asks for. The program has two options, each only alone (on Windows `/?`
// is `--help` too); every other argument that begins with `-` is a mistake, not a pattern: taken
// as one, it would match nothing and empty the delete batch. `--` ends the options.
#pragma once

#include <string>
#include <vector>

namespace quernix {

struct Request {
  enum class Kind {
    Help,     // `--help` (on Windows also `/?`) alone
    Version,  // `--version` alone
    Query,    // no pattern
    Scan,     // `patterns`, in order
    Mistake,  // `offending` is no option, or an option beside other arguments
  };
  Kind kind = Kind::Query;
  std::vector<std::string> patterns;
  std::string offending;
};

Request read_command_line(const std::vector<std::string>& arguments);

// The line (without its end) that tells a user of a Mistake what was wrong and where to look.
std::string mistake_line(const std::string& offending);

// The line (without its end) that says an argument was longer than the program takes and is cut:
// the run goes on with `taken`, its first 255 bytes.
std::string cut_line(const std::string& taken);

}  // namespace quernix
