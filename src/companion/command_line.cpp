/*
 * Checks a program's words against its option rules in one pass from left to right, and keeps what
 * was given for later questions. Each option is looked up among the rules and then stored in
 * `given_`, the list that the query methods search, so they have answers only after `read`. The
 * pass stops at the first usage error or the first request for help or version, leaving later
 * words unread.
 */
#include "companion/command_line.h"

#include <algorithm>

namespace companion {
namespace {

// Windows programs are asked for help with `/?`: there it is `--help` by its other name, but only
// alone, as Windows programs take it. Elsewhere it is a PATH like any other.
#if defined(_WIN32)
constexpr bool kSlashHelp = true;
#else
constexpr bool kSlashHelp = false;
#endif

std::string said(std::string_view word, std::string_view words) {
  std::string reason(word);
  reason += ": ";
  reason += words;
  return reason;
}

}  // namespace

CommandLine::CommandLine(std::vector<OptionRule> rules, Operands operands)
    : rules_(std::move(rules)), takes_operands_(operands) {}

const OptionRule* CommandLine::rule(std::string_view name) const {
  const auto found = std::find_if(rules_.begin(), rules_.end(),
                                  [name](const OptionRule& r) { return r.name == name; });
  return found == rules_.end() ? nullptr : &*found;
}

// An option without a value may be repeated, and each occurrence is stored; the two checks apply
// only to options that take one.
Outcome CommandLine::take(const OptionRule& rule, std::string value) {
  if (rule.takes == Takes::Value) {
    // An empty value names nothing; a second one would silently replace the first.
    if (value.empty()) return Outcome::failed(said(rule.name, "needs a value"));
    if (given(rule.name)) return Outcome::failed(said(rule.name, "given twice"));
  }
  // The stored name is a view of the rule's text, not of the word read, so that text must outlive
  // this object, as a literal does.
  given_.emplace_back(rule.name, std::move(value));
  return {};
}

Outcome CommandLine::read(const std::vector<std::string>& words) {
  bool options = true;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (kSlashHelp && options && word == "/?") {
      if (words.size() != 1)
        return Outcome::failed(said(word, "only alone, without other arguments"));
      ask_ = Ask::Help;
      return {};
    }
    // Words after `--` land here whatever they begin with, a second `--` included, and so does an
    // empty word. A lone `-` does not: it goes on to the option lookup.
    if (!options || !word.starts_with('-')) {
      if (takes_operands_ == Operands::None) {
        return Outcome::failed(said(word, "unexpected argument"));
      }
      operands_.push_back(word);
      continue;
    }
    if (word == "--") {
      options = false;
      continue;
    }
    // "--name=value": only a long option has a joined value.
    const std::size_t equals = word.starts_with("--") ? word.find('=') : std::string::npos;
    // The first `=` cuts, so `--name=a=b` gives the name `--name` and the value `a=b`. Without a
    // cut `equals` is npos and the name is the whole word, as for `-x=1`.
    const std::string_view name = std::string_view(word).substr(0, equals);
    const bool joined = equals != std::string::npos;
    // Tested before the rules, so a program need not list these two among its own.
    if (name == "--help" || name == "--version") {
      if (joined) return Outcome::failed(said(name, "takes no value"));
      ask_ = name == "--help" ? Ask::Help : Ask::Version;
      return {};
    }
    const OptionRule* const found = rule(name);
    if (found == nullptr) return Outcome::failed(said(word, "no such option"));
    if (found->takes == Takes::Nothing) {
      if (joined) return Outcome::failed(said(name, "takes no value"));
      if (Outcome taken = take(*found, {}); !taken) return taken;
    } else if (joined) {
      if (Outcome taken = take(*found, word.substr(equals + 1)); !taken) return taken;
    } else {
      if (i + 1 == words.size()) return Outcome::failed(said(name, "needs a value"));
      // The next word is the value whatever it looks like: `--name --help` stores `--help` as the
      // value and asks for no help. The increment keeps the loop from reading that word again.
      if (Outcome taken = take(*found, words[++i]); !taken) return taken;
    }
  }
  return {};
}

bool CommandLine::given(std::string_view name) const {
  return std::any_of(given_.begin(), given_.end(),
                     [name](const auto& option) { return option.first == name; });
}

// The first match is the only one for an option that takes a value, since `take` refuses a second.
// An option without one gives an empty string when present, not nullopt.
std::optional<std::string> CommandLine::value(std::string_view name) const {
  for (const auto& [option, value] : given_) {
    if (option == name) return value;
  }
  return std::nullopt;
}

// Walks the options in the order given, so the error falls on the later of the two: `--a --b`
// gives "--b: not with --a", and the reverse order swaps the names.
Outcome CommandLine::exclusive(std::string_view one, std::string_view other) const {
  // --help and --version act where they come: what came before them is not weighed.
  if (ask_ != Ask::Run) return {};
  bool seen_one = false;
  bool seen_other = false;
  for (const auto& option : given_) {
    const bool is_one = option.first == one;
    const bool is_other = option.first == other;
    if ((is_one && seen_other) || (is_other && seen_one)) {
      return Outcome::failed(said(option.first, "not with " + std::string(is_one ? other : one)));
    }
    seen_one = seen_one || is_one;
    seen_other = seen_other || is_other;
  }
  return {};
}

}  // namespace companion
