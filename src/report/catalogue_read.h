// quernix-report's catalogue, read once, whole, into an index before the first result: a
// regular file, or a pipe read to its end (`--catalogue <(iconv ...)`); any other kind is
// refused by what it is, and a catalogue that does not fit in memory stops the read.
#pragma once

#include <string>

#include "core/catalogue_index.h"
#include "platform/walk.h"

namespace report {

// Reads the catalogue `name` into `index`; false with the words that say why not (the file's
// name, shown, comes first).
bool read_catalogue(platform::Walk& walk, const std::string& name, core::CatalogueIndex& index,
                    std::string& refusal);

}  // namespace report
