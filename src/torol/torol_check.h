// quernix-torol's re-check of one named file: the scan's own candidate open, then the
// identification of the image and the catalogue search, as the scan decides them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/byte_file.h"
#include "core/textin.h"
#include "platform/platform.h"
#include "torol/torol_outcome.h"

namespace torol {

// A file that is identified now, still open as the check opened it.
struct Identified {
  std::unique_ptr<platform::File> file;
  platform::FileIdentity id;
  std::int32_t raw_crc = 0;  // the image's raw CRC
  std::string file_name;     // the file-name line of the first record with that raw CRC
};

class Recheck {
 public:
  explicit Recheck(platform::System& system);

  // Checks `name` as the scan checks a candidate: done when it is identified, into `out`.
  Outcome check(const std::string& name, Identified& out);

  // Whether any catalogue record with `raw_crc` has `file_name` as its file-name line, ASCII
  // letters compared without regard to case: done with the answer in `named`, or not when the
  // catalogue cannot be read.
  Outcome names(std::int32_t raw_crc, std::string_view file_name, bool& named);

 private:
  platform::System& system_;
  core::ByteFile image_;
  core::TextIn catalogue_;

  // Opens the catalogue.
  Outcome open_catalogue(std::unique_ptr<platform::File>& catalogue);
};

}  // namespace torol
