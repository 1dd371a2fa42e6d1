/*
 * Opens the catalogue through the walk and fills the index from it; each way this can fail becomes
 * one message in `refusal`, headed by the shown name, and a false return.
 */
#include "report/catalogue_read.h"

#include <new>

#include "core/visible_text.h"
#include "platform/ioerror.h"

namespace report {

// Use `index` only after true: a read error other than lack of memory leaves in it whatever was
// read before.
bool read_catalogue(platform::Walk& walk, const std::string& name, core::CatalogueIndex& index,
                    std::string& refusal) {
  const std::string shown = core::visible(name, core::Visible::Person) + ": ";
  platform::OpenedText catalogue = walk.open_text(name);
  if (catalogue.kind != platform::TextKind::Readable) {
    refusal = shown + "the catalogue is " + platform::kind_words(catalogue.kind) + "; only " +
              platform::readable_text_kinds() + " is read";
    return false;
  }
  if (!catalogue.file) {
    refusal = shown + "the catalogue cannot be read (" + catalogue.reason + ")";
    return false;
  }
  platform::IoResult result = 0;
  // An allocation failure thrown here joins the result code for the same condition, so one branch
  // below answers both.
  try {
    result = index.read(*catalogue.file, catalogue.size);
  } catch (const std::bad_alloc&) {
    result = platform::ioerror::kOutOfMemory;
  }
  catalogue.file.reset();
  if (result == platform::ioerror::kOutOfMemory) {
    index = core::CatalogueIndex();  // what was read goes at once
    refusal =
        shown + "the catalogue does not fit in the memory the program may use; reading stopped";
    return false;
  }
  if (result != 0) {
    refusal = shown + "the catalogue cannot be read (" +
              std::string(platform::ioerror::cause(result)) + ")";
    return false;
  }
  return true;
}

}  // namespace report
