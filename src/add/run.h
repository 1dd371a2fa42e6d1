// One run of quernix-add, once its options are read: the images checked, the catalogue read
// under its lock, the plan, the append, and the report.
#pragma once

#include "add/options.h"
#include "add/output.h"
#include "platform/walk.h"

namespace add {

enum class ExitStatus {
  Done = 0,      // every image added (or would be), already known, or a duplicate of one added
  SomeLeft = 1,  // some left out, or the write failed (then nothing was added)
  Refused = 2,   // usage, or a catalogue that is not appended to; nothing written
};

ExitStatus run(const Options& options, platform::Walk& system, Names names);

}  // namespace add
