#include "report/hashes.h"

#include <utility>

namespace report {

core::ImageVerdict ImageHashes::check(std::unique_ptr<platform::File> file, std::uint64_t size,
                                      core::ByteFile& buffer,
                                      std::optional<platform::Digests>& digests) {
  digests.reset();
  hasher_->start();
  buffer.feed(this);
  core::ImageVerdict verdict = core::judge_file(buffer, std::move(file), size);
  // A refused read leaves the digests of a part: none are given.
  const bool whole = verdict.status != core::ImageStatus::Unreadable && buffer.is_open() &&
                     buffer.read_to_end() == 0;
  buffer.feed(nullptr);
  buffer.release();  // read only: nothing a close could lose
  if (whole) digests = hasher_->finish();
  return verdict;
}

}  // namespace report
