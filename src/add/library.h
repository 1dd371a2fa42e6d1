// The library of `quernix-add --into LIBRARY`: the folder that keeps a copy of each image the
// catalogue gets a record for, under the record's file name, never replacing a file there.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "add/plan.h"
#include "platform/platform.h"
#include "system/posix/platform_posix.h"

namespace add {

class Library {
 public:
  // Opens the folder (LIBRARY itself may be a link to it); false with the reason.
  bool open(const std::string& path, std::string& refusal);

  int fd() const { return fd_.get(); }
  const std::string& path() const { return path_; }
  // The path of `name` in the library, as a report names it.
  std::string path_of(std::string_view name) const;

  enum class Name { Free, Taken, ThisImage };
  // Whether `name` is free in the library, taken, or the very image already.
  Name look(const std::string& name, const std::optional<platform::FileState>& image) const;

 private:
  platform::posix::FdGuard fd_{-1};
  std::string path_;
};

// Gives each new record of `plan` its place in the library under its bare name; an image whose
// name is taken there (or by an earlier image of the run) is left out with that reason, and
// its duplicates with it. `images` are the plan's, in its order.
void place_in_library(Plan& plan, const std::vector<CheckedImage>& images, const Library& library);

// Leaves the new record of entry `index` out for `reason`, and the images that are its
// duplicates with it.
void leave_out(Plan& plan, std::size_t index, const std::string& reason);

// `path` from the root: a journal read by a run in another folder still finds it.
std::string from_root(const std::string& path);

}  // namespace add
