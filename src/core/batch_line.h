// The lines of the delete batch "torol.bat", which a Windows command interpreter runs: what a
// DEL line looks like and which names it may carry. quernix writes the lines; quernix-torol
// reads them back here, by the same rules.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace core {

inline constexpr std::string_view kBatchName = "torol.bat";

// The DEL line that deletes the file `name`, without its CR LF.
std::string batch_line(std::string_view name);

// The name that batch_line wrote into `line` (its line end already taken off), every `%%` read
// as `%`; nothing for a line of any other form, such as a single `%` (a batch variable). The
// empty name comes back as it is: whether a name may be acted on is the reader's question.
std::optional<std::string> batch_line_name(std::string_view line);

// A name that can stand between the quotes of a DEL line and names that file alone: no quote
// to end the quoting early, no control byte to end the command or start another, no wildcard,
// no path separator or drive colon, none of < > |, no `!` (which delayed expansion drops), and
// no trailing dot or blank. The empty
// name passes: its line `DEL ""` deletes nothing.
bool batch_safe(std::string_view name);

}  // namespace core
