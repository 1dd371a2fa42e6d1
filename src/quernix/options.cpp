#include "quernix/options.h"

namespace quernix {

Request read_command_line(const std::vector<std::string>& arguments) {
  Request request;
  if (arguments.size() == 1 && arguments.front() == "--help") {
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
    } else if (options && argument.starts_with('-')) {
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
  const bool option = offending == "--help" || offending == "--version";
  return "quernix: " + offending +
         (option ? ": only alone, without other arguments" : ": no such option") +
         " (see quernix --help)\r\n";
}

}  // namespace quernix
