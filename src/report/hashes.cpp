#include "report/hashes.h"

#include <algorithm>
#include <utility>

namespace report {
namespace {

// An image up to this size is kept and hashed on a worker; a larger one is hashed as it is read,
// so that memory stays flat whatever the images.
constexpr std::size_t kKeptImage = std::size_t{1} << 20;
// The bytes of the images in hand at most, before the walk waits for their digests.
constexpr std::size_t kInHand = std::size_t{32} << 20;

}  // namespace

HashedImages::HashedImages()
    : work_(platform::make_digest_work()), inline_(platform::make_hasher()) {}

void HashedImages::take(std::span<const char> bytes) {
  if (!streaming_ && bytes_.size() + bytes.size() > kKeptImage) {
    streaming_ = true;
    inline_->start();
    inline_->feed(bytes_);
    bytes_.clear();
  }
  if (streaming_) {
    inline_->feed(bytes);
  } else {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  }
}

core::ImageVerdict HashedImages::check(std::unique_ptr<platform::File> file, std::uint64_t size,
                                       core::ByteFile& buffer) {
  bytes_.clear();
  // One allocation for the whole file, as its size says (it may still grow while read).
  bytes_.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(size, kKeptImage)));
  streaming_ = false;
  buffer.feed(this);
  core::ImageVerdict verdict = core::judge_file(buffer, std::move(file), size);
  // A refused read leaves the digests of a part: none are given.
  whole_ = verdict.status != core::ImageStatus::Unreadable && buffer.is_open() &&
           buffer.read_to_end() == 0;
  buffer.feed(nullptr);
  buffer.release();  // read only: nothing a close could lose
  return verdict;
}

void HashedImages::add(Result result, bool checked) {
  Entry entry{std::move(result)};
  if (checked && whole_) {
    if (streaming_) {
      entry.result.hashes = inline_->finish();
    } else {
      entry.bytes = bytes_.size();
      in_hand_ += entry.bytes;
      work_->put(std::move(bytes_));
      bytes_ = {};
      entry.working = true;
      ++working_;
    }
  }
  whole_ = false;
  line_.push_back(std::move(entry));
}

void HashedImages::hand_on(Until until, const std::function<void(const Result&)>& emit) {
  while (!line_.empty()) {
    Entry& front = line_.front();
    if (front.working) {
      const bool wait = until == Until::All || working_ > work_->width() || in_hand_ > kInHand;
      std::optional<platform::Digests> digests =
          work_->take(wait ? platform::Wait::Yes : platform::Wait::No);
      if (!digests) return;
      front.result.hashes = std::move(digests);
      --working_;
      in_hand_ -= front.bytes;
    }
    emit(front.result);
    line_.pop_front();
  }
}

}  // namespace report
