// How quernix-torol reads its catalogue, quernixa.txt, decided once before the first line: a
// regular file is opened again at each line and looked up through the checked index (the rule
// of quernix's lookups); a pipe (a FIFO) can be read only once, so it is read to its end, as
// any reader waits for its writer, and looked up in memory; any other kind is refused. The
// rule of the kinds is the companions' one (collection/catalogue_read.h).
#pragma once

#include <optional>

#include "companion/outcome.h"
#include "core/catalogue_index.h"

namespace torol {

using companion::Outcome;

// What the lines look their raw CRCs up in.
struct CatalogueSource {
  // The records of a catalogue read once; empty for a regular file, which each lookup opens.
  std::optional<core::CatalogueIndex> in_memory;
};

// Takes quernixa.txt by its kind: done for a regular file that opens for reading (nothing read
// yet) or for a pipe read whole into `source`; else not done, with why it is refused (its kind,
// a failed read, or more than the memory the program may have).
Outcome take_catalogue(CatalogueSource& source);

}  // namespace torol
