// A companion program's catalogue, taken by its kind before the first image or line: a regular
// file, or a pipe read to its end as any reader waits for its writer (`--catalogue <(iconv
// ...)`); any other kind is refused by what it is, never read, and a catalogue that does not
// fit in memory stops the read. One rule for quernix-report and quernix-torol.
#pragma once

#include <string>

#include "core/catalogue_index.h"
#include "platform/walk.h"

namespace collection {

// What is read now: the whole catalogue (quernix-report), or only a pipe, which can be read
// just once (quernix-torol, which opens a regular file again at each lookup).
enum class Reading { Whole, PipesOnly };

enum class CatalogueTaken {
  Read,     // read into the index
  Unread,   // a regular file that opens for reading, left unread (Reading::PipesOnly)
  Refused,  // the refusal's words say why (the catalogue's name, shown, first)
};

CatalogueTaken take_catalogue(platform::Walk& walk, const std::string& name, Reading reading,
                              core::CatalogueIndex& index, std::string& refusal);

}  // namespace collection
