/*
 * Lets the shared catalogue reader decide by kind, then turns its three answers into an Outcome,
 * with an index kept only when the catalogue was read whole.
 */
#include "torol/torol_catalogue.h"

#include <memory>
#include <string>

#include "collection/catalogue_read.h"
#include "core/catalogue.h"
#include "platform/walk.h"

namespace torol {

Outcome take_catalogue(CatalogueSource& source) {
  // Otherwise an index from an earlier call would survive an Unread answer and be searched
  // instead.
  source.in_memory.reset();
  const std::unique_ptr<platform::Walk> walk = platform::open_walk();
  core::CatalogueIndex index;
  std::string refusal;
  switch (collection::take_catalogue(*walk, std::string(core::kCatalogueName),
                                     collection::Reading::PipesOnly, index, refusal)) {
    case collection::CatalogueTaken::Unread:
      return {};  // each line opens it again
    case collection::CatalogueTaken::Read:
      source.in_memory = std::move(index);
      return {};
    case collection::CatalogueTaken::Refused:
      break;
  }
  return Outcome::failed(refusal);
}

}  // namespace torol
