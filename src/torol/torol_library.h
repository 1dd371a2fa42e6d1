// The library of --keep-in: a folder of images that must keep a copy of every file quernix-torol
// removes. A raw CRC is a 32-bit byte sum that unrelated images share, so only a file of the same
// bytes counts as a copy: the library is walked once per run and indexed by raw CRC and size, and
// a file whose raw CRC and size match is compared byte for byte with the one to be removed.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "companion/outcome.h"
#include "platform/platform.h"
#include "platform/walk.h"

namespace torol {

using companion::Outcome;

class Library {
 public:
  // `path`: LIBRARY as the user gave it, which names its images in the report.
  Library(platform::Walk& walk, std::string path) : walk_(walk), path_(std::move(path)) {}

  // Walks LIBRARY and its subfolders and indexes each image that has a raw CRC; not done when
  // LIBRARY is no folder.
  Outcome index();

  // Done when the library holds a file other than `id` with the bytes of `file` (whose raw CRC
  // and size are given), read from both open descriptors; `copy` is then its path. Otherwise the
  // reason, which names an image of the same raw CRC with other bytes where there is one.
  Outcome copy_of(platform::File& file, const platform::FileIdentity& id, std::int32_t raw_crc,
                  std::uint64_t size, std::string& copy);

  // A file acted on (or, in a dry run, that would be): it is nobody's copy from now on, so that
  // of two copies in the library one stays.
  void gone(const platform::FileIdentity& id) { gone_.emplace_back(id); }

  std::size_t size() const { return images_; }

 private:
  struct Entry {
    std::string path;
    std::uint64_t size = 0;
    platform::FileIdentity id;
  };

  bool is_gone(const platform::FileIdentity& id) const;

  platform::Walk& walk_;
  std::string path_;
  std::map<std::int32_t, std::vector<Entry>> by_raw_crc_;
  std::vector<platform::FileIdentity> gone_;
  std::size_t images_ = 0;
};

// Whether two open files hold the same bytes, each read from its start; false also when either
// cannot be read.
bool same_bytes(platform::File& a, platform::File& b);

}  // namespace torol
