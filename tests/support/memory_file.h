// An in-memory platform::File for tests: serves its bytes in reads of at most `chunk` bytes and
// records what is written, so that buffer boundaries and write counts can be checked.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ioerror.h"
#include "platform/platform.h"

namespace testing_support {

// What was done to a MemoryFile; shared, so that it outlives a file its owner has closed.
struct FileLog {
  std::vector<std::string> writes;  // every write statement, as it was handed over
  std::string contents;             // what the file holds: the writes, less what was cut off
  std::vector<std::uint64_t> truncations;
  std::uint64_t bytes_read = 0;
  bool closed = false;
  const std::string& written() const { return contents; }
};

class MemoryFile final : public platform::File {
 public:
  explicit MemoryFile(std::string data = {}, std::size_t chunk = 1 << 20)
      : data_(std::move(data)), chunk_(chunk) {}

  platform::IoResult read(std::span<char> into, std::size_t& got) override {
    ++reads;
    if (read_error != 0 && reads >= read_fails_from) return read_error;
    got = std::min({into.size(), chunk_, data_.size() - pos_});
    std::memcpy(into.data(), data_.data() + pos_, got);
    pos_ += got;
    log->bytes_read += got;
    return 0;
  }
  // A write that fails (write_error, or the `fail_at`th write with `fail_with`) leaves the first
  // `fail_keeps` of its bytes in the file, as a disk that fills up mid-write would.
  platform::IoResult write(std::string_view bytes) override {
    ++write_calls;
    platform::IoResult result = write_error;
    if (fail_at != 0 && write_calls == fail_at) result = fail_with;
    if (result != 0) {
      log->contents.append(bytes.substr(0, std::min(fail_keeps, bytes.size())));
      return result;
    }
    log->writes.emplace_back(bytes);
    log->contents.append(bytes);
    return 0;
  }
  platform::IoResult truncate(std::uint64_t size) noexcept override {
    log->truncations.push_back(size);
    if (size < log->contents.size()) log->contents.resize(static_cast<std::size_t>(size));
    return 0;
  }
  platform::IoResult seek(std::uint32_t position) override {
    ++seeks;
    pos_ = std::min<std::size_t>(position, data_.size());
    return 0;
  }
  bool rereadable() const override { return can_reread; }
  bool state(platform::FileState& state, std::int64_t& now_ns) const override {
    if (!can_reread || !file_state) return false;
    state = *file_state;
    now_ns = clock_ns;
    return true;
  }
  platform::IoResult close() override {
    log->closed = true;
    return 0;
  }

  std::shared_ptr<FileLog> log = std::make_shared<FileLog>();
  int reads = 0;
  int seeks = 0;
  bool can_reread = true;  // false: serves its bytes as a pipe would, for a single reading
  // What state() tells of a regular file, and the clock it tells with it; none: no state.
  std::optional<platform::FileState> file_state;
  std::int64_t clock_ns = 0;
  platform::IoResult read_error = 0;
  int read_fails_from = 1;  // the read, counted from 1, from which on reads fail with read_error
  platform::IoResult write_error = 0;
  int write_calls = 0;
  int fail_at = 0;                     // the write, counted from 1, that fails; 0 for none
  platform::IoResult fail_with = 101;  // the number of a write failure
  std::size_t fail_keeps = 0;

 private:
  std::string data_;
  std::size_t chunk_;
  std::size_t pos_ = 0;
};

}  // namespace testing_support
