#include "identify.h"

#include "cas_image.h"
#include "catalogue_search.h"

namespace report {

quernix::ImageVerdict check(std::unique_ptr<platform::File> file, std::uint64_t size,
                            platform::ByteFile& buffer) {
  if (const platform::IoResult error = buffer.attach(std::move(file)); error != 0) {
    buffer.release();
    return quernix::unreadable_image(error);
  }
  const quernix::ImageCheck image = quernix::check_image(buffer);
  buffer.release();  // read only: nothing a close could lose
  return quernix::judge_image(image, size);
}

bool names_agree(std::string_view image_name, std::string_view file_name) {
  return quernix::same_name_ignoring_case(image_name, file_name);
}

}  // namespace report
