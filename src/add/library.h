// The library of `quernix-add --into LIBRARY`: the folder that keeps a copy of each image the
// catalogue gets a record for, under the record's file name, never replacing a file there.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "add/library_place.h"
#include "add/plan.h"
#include "platform/platform.h"
#include "system/posix/platform_posix.h"

namespace add {

class Library final : public LibraryNames {
 public:
  // Opens the folder (LIBRARY itself may be a link to it); false with the reason.
  bool open(const std::string& path, std::string& refusal);

  int fd() const { return fd_.get(); }
  const std::string& path() const { return path_; }
  std::string path_of(std::string_view name) const override;
  Name look(const std::string& name,
            const std::optional<platform::FileState>& image) const override;

 private:
  platform::posix::FdGuard fd_{-1};
  std::string path_;
};

// `path` from the root: a journal read by a run in another folder still finds it.
std::string from_root(const std::string& path);

}  // namespace add
