// quernix-report: a read-only audit of a whole collection against the catalogue. It writes no
// file but the page of --html, and never stops at a broken image.
#pragma once

#include <string>
#include <vector>

#include "companion/messages.h"
#include "platform/console.h"
#include "platform/walk.h"

namespace report {

// Every message of the program begins with its name.
inline constexpr companion::Messages kSay("quernix-report");

// The whole run for the command-line words after the program's name; the exit status.
int run(const std::vector<std::string>& words, platform::Walk& walk, platform::Console& console);

}  // namespace report
