/*
 * Opens a catalogue by name, turns down what is not readable text, and feeds the rest into the
 * caller's index. The tests run in order, first kind, then failure to open, then reading mode, so
 * a bad catalogue is refused even where a good one would be left unread. `refusal` is written only
 * on the paths that return Refused.
 */
#include "collection/catalogue_read.h"

#include <new>

#include "core/visible_text.h"
#include "platform/ioerror.h"

namespace collection {

CatalogueTaken take_catalogue(platform::Walk& walk, const std::string& name, Reading reading,
                              core::CatalogueIndex& index, std::string& refusal) {
  const std::string shown = core::visible(name, core::Visible::Person) + ": ";
  platform::OpenedText catalogue = walk.open_text(name);
  if (catalogue.kind != platform::TextKind::Readable) {
    refusal = shown + "the catalogue is " + platform::kind_words(catalogue.kind) + "; only " +
              platform::readable_text_kinds() + " is read";
    return CatalogueTaken::Refused;
  }
  if (!catalogue.file) {
    refusal = shown + "the catalogue cannot be read (" + catalogue.reason + ")";
    return CatalogueTaken::Refused;
  }
  // The index is untouched on this path.
  if (reading == Reading::PipesOnly && !catalogue.pipe) return CatalogueTaken::Unread;
  platform::IoResult result = 0;
  try {
    result = index.read(*catalogue.file, catalogue.size);
  } catch (const std::bad_alloc&) {
    // A failed allocation joins the path of an out-of-memory result returned by the read, so both
    // drop the partial index.
    result = platform::ioerror::kOutOfMemory;
  }
  catalogue.file.reset();
  if (result == platform::ioerror::kOutOfMemory) {
    index = core::CatalogueIndex();  // what was read goes at once
    refusal =
        shown + "the catalogue does not fit in the memory the program may use; reading stopped";
    return CatalogueTaken::Refused;
  }
  if (result != 0) {
    refusal = shown + "the catalogue cannot be read (" +
              std::string(platform::ioerror::cause(result)) + ")";
    return CatalogueTaken::Refused;
  }
  return CatalogueTaken::Read;
}

}  // namespace collection
