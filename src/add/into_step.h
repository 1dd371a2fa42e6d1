// The points of `quernix-add --into` at which a test may kill the program, to show that every
// step leaves what the next run completes. Only in a build with tests (QUERNIX_TEST_HOOKS):
// with QUERNIX_ADD_INTO_KILL_AT=N in its environment the program kills itself (SIGKILL) at the
// Nth point it reaches; on Windows it ends itself there as if it were killed (TerminateProcess,
// status kKilledHere of stop_point.h). A release or package build reads no such variable.
#pragma once

namespace add {

// One point of --into reached: a private directory made, an image placed under its hidden
// name, the journal flushed, the records flushed, a library name given, an original removed.
void into_step();

// Ends the program at once as a kill would: SIGKILL on Linux, TerminateProcess with status
// kKilledHere on Windows, which has no signal to send itself.
[[noreturn]] void end_as_killed();

}  // namespace add
