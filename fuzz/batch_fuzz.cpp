// The batch writer over random sequences of lines, with a file that fails or writes short at a
// chosen write: the file only ever holds whole lines, and at the end it holds exactly what a
// plain model of the 256-byte loads says reached it.
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "quernix/bufferedout.h"
#include "support/memory_file.h"

namespace {

// Ends the run on a broken property: what is checked must hold for every input.
void require(bool property) {
  if (!property) std::abort();
}

// The plain model: lines gather while they fit in 256 bytes; a line that does not fit sends the
// gathered ones first, and a line longer than 256 bytes goes alone. `fail_at` is the write that
// fails (0 for none): the file keeps what the writes before it held.
struct Model {
  int fail_at = 0;
  int writes = 0;
  bool failed = false;
  std::string pending;
  std::string file;

  bool hand_over(const std::string& bytes) {
    if (bytes.empty() || failed) return !failed;
    if (++writes == fail_at) {
      failed = true;
      return false;
    }
    file += bytes;
    return true;
  }
  bool write_line(const std::string& line) {
    if (failed) return false;
    if (pending.size() + line.size() > platform::BufferedOut::kBufferSize && !pending.empty()) {
      if (!hand_over(std::exchange(pending, {}))) return false;
    }
    if (line.size() > platform::BufferedOut::kBufferSize) return hand_over(line);
    pending += line;
    return true;
  }
  bool flush() { return hand_over(std::exchange(pending, {})); }
};

// Whole lines: empty, or CR LF at the end and nowhere else but at line ends.
bool whole_lines(const std::string& file) {
  for (std::size_t at = 0; at < file.size();) {
    const std::size_t end = file.find("\r\n", at);
    if (end == std::string::npos) return false;
    if (file.find_first_of("\r\n", at) != end) return false;
    at = end + 2;
  }
  return true;
}

}  // namespace

// Input: a byte with the failing write (low 4 bits, 0 for none) and the way the run ends (bit 4:
// close, else a fatal stop), a byte with how many bytes of the failing write reach the file (in
// eights), then a byte per line: its length, or with the high bit set, 8 times the low 7 bits.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  auto owned = std::make_unique<testing_support::MemoryFile>();
  testing_support::MemoryFile& file = *owned;
  const std::shared_ptr<testing_support::FileLog> log = owned->log;
  file.fail_at = data[0] & 0x0F;
  file.fail_keeps = std::size_t{data[1]} * 8;
  const bool close_at_end = (data[0] & 0x10) != 0;
  Model model;
  model.fail_at = file.fail_at;
  platform::BufferedOut out;
  out.attach(std::move(owned));

  for (std::size_t i = 2; i < size; ++i) {
    const std::size_t length = (data[i] & 0x80) != 0 ? (data[i] & 0x7Fu) * 8u : data[i];
    const std::string text(length, static_cast<char>('a' + i % 26));
    const bool accepted = out.write_line(text) == 0;
    require(accepted == model.write_line(text + "\r\n"));
    // A run killed here leaves whole lines, those the model has handed over (the bytes are
    // compared at the end: the file only grows, or is cut back to what it held).
    require(log->contents.size() == model.file.size());
    require(log->contents.empty() || log->contents.ends_with("\r\n"));
  }
  if (close_at_end) {
    const bool closed = out.close() == 0;
    require(closed == model.flush());
    if (closed) require(log->closed);
  } else {
    out.write_finished_lines();
    model.flush();
  }
  require(log->contents == model.file);
  require(whole_lines(log->contents));
  // Every write was of whole lines: at most one load, or one long line alone.
  for (const std::string& w : log->writes) {
    require(whole_lines(w));
    require(w.size() <= platform::BufferedOut::kBufferSize || w.find("\r\n") == w.size() - 2);
  }
  return 0;
}
