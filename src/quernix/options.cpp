#include "quernix/options.h"

namespace quernix {
namespace {

// Windows programs are asked for help with `/?`: there it is `--help` by its other name, also
// in the usage error when it is not alone. Elsewhere it is a path, and a pattern like any other.
#if defined(_WIN32)
constexpr bool kSlashHelp = true;
#else
constexpr bool kSlashHelp = false;
#endif

bool is_help(const std::string& argument) {
  return argument == "--help" || (kSlashHelp && argument == "/?");
}

}  // namespace

Request read_command_line(const std::vector<std::string>& arguments) {
  Request request;
  if (arguments.size() == 1 && is_help(arguments.front())) {
    request.kind = Request::Kind::Help;
    return request;
  }
  if (arguments.size() == 1 && arguments.front() == "--version") {
    request.kind = Request::Kind::Version;
    return request;
  }
  bool options = true;
  for (const std::string& argument : arguments) {
    if (options && argument == "--") {
      options = false;
    } else if (options && (argument.starts_with('-') || is_help(argument))) {
      request.kind = Request::Kind::Mistake;
      request.offending = argument;
      return request;
    } else {
      request.patterns.push_back(argument);
    }
  }
  request.kind = request.patterns.empty() ? Request::Kind::Query : Request::Kind::Scan;
  return request;
}

std::string mistake_line(const std::string& offending) {
  const bool option = is_help(offending) || offending == "--version";
  return "quernix: " + offending +
         (option ? ": only alone, without other arguments" : ": no such option") +
         " (see quernix --help)";
}

std::string cut_line(const std::string& taken) {
  return "quernix: " + taken + ": cut to its first 255 bytes: an argument is at most 255 bytes";
}

}  // namespace quernix
