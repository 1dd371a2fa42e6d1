#include "report/identify.h"

#include "core/cas_image.h"
#include "core/catalogue_search.h"

namespace report {

core::ImageVerdict check(std::unique_ptr<platform::File> file, std::uint64_t size,
                         core::ByteFile& buffer) {
  if (const platform::IoResult error = buffer.attach(std::move(file)); error != 0) {
    buffer.release();
    return core::unreadable_image(error);
  }
  const core::ImageCheck image = core::check_image(buffer);
  buffer.release();  // read only: nothing a close could lose
  return core::judge_image(image, size);
}

bool names_agree(std::string_view image_name, std::string_view file_name) {
  return core::same_name_ignoring_case(image_name, file_name);
}

}  // namespace report
