// Each new image's place in the library of `quernix-add --into`, by the same rule on every
// system: its record's file name, never a name taken there or by an earlier image of the run.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "add/plan.h"
#include "platform/platform.h"

namespace add {

// What the placing asks of a library folder, as each system looks into it.
class LibraryNames {
 public:
  enum class Name { Free, Taken, ThisImage };

  // The path of `name` in the library, as a report names it.
  virtual std::string path_of(std::string_view name) const = 0;
  // Whether `name` is free in the library, taken, or the very image already.
  virtual Name look(const std::string& name,
                    const std::optional<platform::FileState>& image) const = 0;

 protected:
  LibraryNames() = default;
  LibraryNames(const LibraryNames&) = default;
  LibraryNames& operator=(const LibraryNames&) = default;
  ~LibraryNames() = default;
};

// Gives each new record of `plan` its place in the library under its bare name; an image whose
// name is taken there (or by an earlier image of the run) is left out with that reason, and
// its duplicates with it. `images` are the plan's, in its order.
void place_in_library(Plan& plan, const std::vector<CheckedImage>& images,
                      const LibraryNames& library);

// Leaves the new record of entry `index` out for `reason`, and the images that are its
// duplicates with it.
void leave_out(Plan& plan, std::size_t index, const std::string& reason);

}  // namespace add
