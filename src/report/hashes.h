// --hashes: each image's CRC32, MD5 and SHA-1 of the whole file, taken from the bytes its check
// reads. The digests are computed beside the walk (platform::DigestWork), so results wait here
// for theirs and go on in the order they came.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "core/byte_file.h"
#include "core/image_verdict.h"
#include "platform/digests.h"
#include "platform/platform.h"
#include "report/result.h"

namespace report {

class HashedImages final : public core::ByteSink {
 public:
  HashedImages();

  // Checks the image open as `file` through `buffer`, as check() in identify.h does, keeping
  // every byte the check reads, then reads on past the size the image declares to the file's
  // end. The bytes go to the digests with the result that add() takes next.
  core::ImageVerdict check(std::unique_ptr<platform::File> file, std::uint64_t size,
                           core::ByteFile& buffer);

  // Puts a result in line: that of the image check() read last when `checked`, else one with no
  // digests (an image never opened).
  void add(Result result, bool checked);

  enum class Until { Ready, All };
  // Hands on, in order, the results whose digests are there: those ready (waiting only while too
  // many are in hand), or every one.
  void hand_on(Until until, const std::function<void(const Result&)>& emit);

  void take(std::span<const char> bytes) override;

 private:
  struct Entry {
    Result result;
    bool working = false;   // its digests come from work_
    std::size_t bytes = 0;  // what work_ holds of it
  };

  std::unique_ptr<platform::DigestWork> work_;
  std::unique_ptr<platform::Hasher> inline_;  // an image too large to keep: hashed as it is read
  std::vector<char> bytes_;
  bool streaming_ = false;  // this image goes to inline_
  bool whole_ = false;      // check() read this image to its end
  std::deque<Entry> line_;
  std::size_t working_ = 0;  // entries whose digests are not yet taken
  std::size_t in_hand_ = 0;  // their bytes
};

}  // namespace report
