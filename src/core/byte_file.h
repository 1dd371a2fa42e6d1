// A file read one byte at a time, or a run of bytes at a time, from a buffer filled by large
// reads: the candidate image of CHECK.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/platform.h"

namespace core {

// Sees every run of bytes as the file gives it, in order and once: so that whole-file digests
// are taken in the same pass as the check.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void take(std::span<const char> bytes) = 0;
};

class ByteFile {
 public:
  explicit ByteFile(std::size_t buffer_size) : buffer_(buffer_size) {}

  // Takes the candidate just opened, which stands at its first byte: no seek is asked for, as
  // every system's open leaves a file there. Always 0, kept for the callers' one check.
  [[nodiscard]] platform::IoResult attach(std::unique_ptr<platform::File> file);
  [[nodiscard]] platform::IoResult close();
  // Lets go of the file without closing it through the routines (a stop already ended them).
  void release() { file_.reset(); }
  // Hands the file back open, for a caller that goes on to act on it.
  std::unique_ptr<platform::File> detach() { return std::move(file_); }
  bool is_open() const { return file_ != nullptr; }
  // Every byte read from now on also goes to `sink` (none: nullptr), which outlives the reads.
  void feed(ByteSink* sink) { sink_ = sink; }
  // Reads on to the end of the file, past what a check needed, so that the sink has every byte;
  // 0, or the failed read's error.
  [[nodiscard]] platform::IoResult read_to_end();

  // The next byte; a file that has none left is the read-past-end error.
  [[nodiscard]] platform::IoResult next(std::uint8_t& byte) {
    if (pos_ == end_) {
      if (const platform::IoResult result = refill(); result != 0) return result;
    }
    byte = static_cast<std::uint8_t>(buffer_[pos_++]);
    return 0;
  }
  // Adds to `sum` the next of up to `wanted` (> 0) data bytes, as many as the buffer holds at
  // once, and says in `taken` how many that were.
  [[nodiscard]] platform::IoResult add_bytes(std::size_t wanted, std::int64_t& sum,
                                             std::size_t& taken);

 private:
  // Rare, so kept out of line: the byte loop stays small.
  platform::IoResult refill();

  std::unique_ptr<platform::File> file_;
  ByteSink* sink_ = nullptr;
  std::vector<char> buffer_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
};

}  // namespace core
