// The lines of the delete batch as quernix-torol reads them back.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace torol {

struct BatchLine {
  std::size_t number = 0;           // from 1
  std::optional<std::string> name;  // empty for a line the scan does not write
};

// The name of a line `DEL "NAME"` (its line end already taken off), `%%` read as `%`; nothing
// for any other line, also for a name the scan would not have written.
std::optional<std::string> parse_del_line(std::string_view line);

// Every line of the batch, each ended by LF or CR LF; a last line without its line end is
// not a line the scan writes.
std::vector<BatchLine> read_batch(std::string_view text);

// The batch read from a descriptor one line at a time, by the rules of read_batch: memory stays
// the same whatever the number of lines. A line longer than any the scan writes is read
// through and is not a line the scan writes.
class BatchReader {
 public:
  // Reads up to into.size() bytes into `got` (0 at the end): 0, or the system's error number.
  using Read = std::function<int(std::span<char> into, std::size_t& got)>;
  explicit BatchReader(Read read) : read_(std::move(read)), buffer_(kBuffer) {}
  // From the descriptor `fd` (POSIX, torol_batch_posix.cpp), the error an errno.
  explicit BatchReader(int fd);

  // The next line; false at the end of the batch or when it cannot be read (error() then
  // gives the error number).
  bool next(BatchLine& line);
  int error() const { return error_; }

  static constexpr std::size_t kLongest = std::size_t{64} * 1024;

 private:
  static constexpr std::size_t kBuffer = std::size_t{64} * 1024;
  bool fill();

  Read read_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  std::size_t number_ = 0;
  int error_ = 0;
  bool ended_ = false;
};

}  // namespace torol
