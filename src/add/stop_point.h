// The steps at which the end-to-end tests stop quernix-add to kill it, signal it or change its
// catalogue under it: in a build with tests (QUERNIX_TEST_HOOKS) and QUERNIX_ADD_STOP_AT=STEP in
// its environment the program stops itself (SIGSTOP, as a terminal's Ctrl-Z would) when it
// reaches that step, and goes on when it is continued. Windows has no such stop: there the
// program ends itself at that step as if it were killed (TerminateProcess, status kKilledHere).
// A release reads no such variable.
#pragma once

#include <array>
#include <string_view>

namespace add {

enum class Step {
  Unnamed,   // a new catalogue written and flushed, not yet linked under its name
  Locked,    // the catalogue held, right before the look whether its name still leads to it
  Noted,     // the size note flushed, nothing appended yet
  Hidden,    // all but the first appended byte written and flushed, behind a Ctrl-Z
  Appended,  // every record flushed, the note not yet removed
};

// The steps' names for QUERNIX_ADD_STOP_AT, in the order of Step.
inline constexpr std::array<std::string_view, 5> kStepNames = {"unnamed", "locked", "noted",
                                                               "hidden", "appended"};

// The exit status of a Windows run ended at its step, as a shell shows a Linux program killed.
inline constexpr unsigned kKilledHere = 137;

void stop_point(Step step);

// Whether QUERNIX_ADD_STOP_AT names `step` (test builds only).
bool stop_asked(Step step);

}  // namespace add
