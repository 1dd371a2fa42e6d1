// The program's text streams: lines read from the catalogue and standard input, and the
// buffered delete batch. Their rules are the same on every platform; the bytes come from and
// go to a platform::File.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform.h"

namespace textio {

inline constexpr char kCtrlZ = 26;

// Reads lines ended by LF, CR LF or a lone CR. The first Ctrl-Z ends the data for good: it is
// never passed over. At the end of the data a line is the empty text, which is no failure.
class TextIn {
 public:
  explicit TextIn(std::size_t buffer_size);

  // Starts reading `file` from its current position; the buffer is kept from source to source.
  void attach(platform::File& file);
  void detach();

  [[nodiscard]] platform::IoResult read_line(std::string& line);
  // Passes over one line without keeping it, however long it is.
  [[nodiscard]] platform::IoResult skip_line();
  // True when no byte is left or the next byte is a Ctrl-Z.
  [[nodiscard]] platform::IoResult eof(bool& at_end);

 private:
  platform::IoResult fill();
  platform::IoResult take_line(std::string* line);
  platform::IoResult pass_pending_lf();

  platform::File* file_ = nullptr;
  std::vector<char> buffer_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool data_ended_ = false;
  // A line ended by CR passes over an LF that follows it. The LF is looked for only when the
  // next byte is needed, so a console read never waits for a byte after the CR.
  bool pending_lf_ = false;
};

// A write-only text file written through a buffer of 256 bytes: bytes reach the file when the
// buffer is full and more text follows, and at the close.
class BufferedOut {
 public:
  static constexpr std::size_t kBufferSize = 256;

  void attach(std::unique_ptr<platform::File> file);
  bool is_open() const { return file_ != nullptr; }

  // Appends `text` and CR LF.
  [[nodiscard]] platform::IoResult write_line(std::string_view text);
  // Writes what is buffered and closes the file.
  [[nodiscard]] platform::IoResult close();

  // At a fatal stop: hands the whole lines still buffered to the file, so that it never ends
  // inside a line. Safe in a fault handler: one write of bytes already in place.
  void write_finished_lines() noexcept;

 private:
  platform::IoResult append(std::string_view bytes);

  std::unique_ptr<platform::File> file_;
  std::array<char, kBufferSize> buffer_ = {};
  std::size_t used_ = 0;
  std::size_t finished_ = 0;  // buffered bytes up to the end of the last whole line
  bool failed_ = false;       // a write failed: what the file holds is no longer known
};

}  // namespace textio
