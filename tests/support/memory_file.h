// An in-memory platform::File for tests: serves its bytes in reads of at most `chunk` bytes and
// records what is written, so that buffer boundaries and write counts can be checked.
#pragma once

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform.h"

namespace testing_support {

// What was done to a MemoryFile; shared, so that it outlives a file its owner has closed.
struct FileLog {
  std::vector<std::string> writes;
  bool closed = false;
  std::string written() const {
    std::string all;
    for (const auto& w : writes) all += w;
    return all;
  }
};

class MemoryFile final : public platform::File {
 public:
  explicit MemoryFile(std::string data = {}, std::size_t chunk = 1 << 20)
      : data_(std::move(data)), chunk_(chunk) {}

  platform::IoResult read(std::span<char> into, std::size_t& got) override {
    ++reads;
    if (read_error != 0) return read_error;
    got = std::min({into.size(), chunk_, data_.size() - pos_});
    std::memcpy(into.data(), data_.data() + pos_, got);
    pos_ += got;
    return 0;
  }
  platform::IoResult write(std::string_view bytes) override {
    if (write_error != 0) return write_error;
    log->writes.emplace_back(bytes);
    return 0;
  }
  platform::IoResult seek(std::uint32_t position) override {
    pos_ = std::min<std::size_t>(position, data_.size());
    return 0;
  }
  platform::IoResult close() override {
    log->closed = true;
    return 0;
  }

  std::shared_ptr<FileLog> log = std::make_shared<FileLog>();
  int reads = 0;
  platform::IoResult read_error = 0;
  platform::IoResult write_error = 0;

 private:
  std::string data_;
  std::size_t chunk_;
  std::size_t pos_ = 0;
};

}  // namespace testing_support
