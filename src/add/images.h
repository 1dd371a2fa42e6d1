// The images of quernix-add's PATHs, each checked by the identification core as a scan checks
// it: its raw CRC, or the reason it has none.
#pragma once

#include <string>
#include <vector>

#include "add/plan.h"
#include "collection/collection.h"

namespace add {

// Walks `paths` (none: the current folder) and checks every image, one open at a time.
std::vector<CheckedImage> check_images(platform::Walk& system,
                                       const std::vector<std::string>& paths,
                                       collection::Recursion recursion);

}  // namespace add
