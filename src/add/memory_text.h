// Bytes already in memory, read as a platform::File: the catalogue as read under its lock is
// indexed from these very bytes, so the index and the append see the same catalogue.
#pragma once

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/ioerror.h"
#include "platform/platform.h"

namespace add {

class MemoryText final : public platform::File {
 public:
  explicit MemoryText(std::string_view bytes) : bytes_(bytes) {}

  platform::IoResult read(std::span<char> into, std::size_t& got) override {
    got = std::min(into.size(), bytes_.size() - pos_);
    if (got > 0) std::memcpy(into.data(), bytes_.data() + pos_, got);
    pos_ += got;
    return 0;
  }
  platform::IoResult write(std::string_view) override { return platform::ioerror::kAccessDenied; }
  platform::IoResult seek(std::uint32_t position) override {
    pos_ = std::min<std::size_t>(position, bytes_.size());
    return 0;
  }
  bool rereadable() const override { return true; }
  platform::IoResult truncate(std::uint64_t) noexcept override {
    return platform::ioerror::kAccessDenied;
  }
  platform::IoResult close() override { return 0; }

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
};

}  // namespace add
