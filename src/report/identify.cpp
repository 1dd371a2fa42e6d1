#include "report/identify.h"

#include <utility>

namespace report {

core::ImageVerdict check(std::unique_ptr<platform::File> file, std::uint64_t size,
                         core::ByteFile& buffer) {
  core::ImageVerdict verdict = core::judge_file(buffer, std::move(file), size);
  buffer.release();  // read only: nothing a close could lose
  return verdict;
}

}  // namespace report
