// One run of quernix-add, once its options are read: the images checked, the catalogue read
// under its lock, the plan, the append, and the report.
#pragma once

#include "add/options.h"
#include "add/output.h"
#include "companion/exit_status.h"
#include "companion/messages.h"
#include "platform/console.h"
#include "platform/walk.h"

namespace add {

// AllWell: every image added (or would be), already known, or a duplicate of one added.
// SomeLeft: some left out (a PATH that does not exist too), or the write failed (then nothing
// was added). Refused: a catalogue that is not appended to; nothing written.
using companion::ExitStatus;

// Every message of the program begins with its name.
inline constexpr companion::Messages kSay("quernix-add");

ExitStatus run(const Options& options, platform::Walk& system, platform::Console& console);

}  // namespace add
