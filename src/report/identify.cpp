#include "report/identify.h"

#include <utility>

#include "core/catalogue_search.h"

namespace report {

core::ImageVerdict check(std::unique_ptr<platform::File> file, std::uint64_t size,
                         core::ByteFile& buffer) {
  core::ImageVerdict verdict = core::judge_file(buffer, std::move(file), size);
  buffer.release();  // read only: nothing a close could lose
  return verdict;
}

bool names_agree(std::string_view image_name, std::string_view file_name) {
  return core::same_name_ignoring_case(image_name, file_name);
}

}  // namespace report
