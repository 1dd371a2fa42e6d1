/*
 * Turns each image the walk meets into a path and, if unopened, a never-empty reason.
 */
#include "torol/torol_met.h"

namespace torol {

void MetCollector::image(collection::Image& image) {
  if (image.file) {
    (void)image.file->close();  // only read
    image.file.reset();
    met_.push_back({image.path, {}});
  } else {
    met_.push_back({image.path, image.reason.empty() ? "cannot be read" : image.reason});
  }
}

}  // namespace torol
