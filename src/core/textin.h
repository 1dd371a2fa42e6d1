// Text read from the catalogue and from standard input. The rules are the same on every
// platform; the bytes come from a platform::File.
//
// Like every File call, the text streams return an error number instead of stopping the run:
// a fatal stop is located at its check, and that check must stand in the calling routine
// (FINDCRC, QUERY), not in the stream, so that the report names the routine's place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/skimmer.h"
#include "platform/platform.h"

namespace core {

// Reads lines ended by LF, CR LF or a lone CR. The first Ctrl-Z ends the data for good: it is
// never passed over. At the end of the data a line is the empty text, which is no failure.
//
// The lines of a record stay in the buffer, which grows to hold a record of any length, so a
// search through a file copies nothing until it has found what it looks for.
class TextIn {
 public:
  // A line of the record read last, by its place within the record.
  struct Line {
    std::size_t begin = 0;
    std::size_t size = 0;
  };

  explicit TextIn(std::size_t buffer_size);

  // Starts reading `file` from its current position; the buffer is kept from source to source.
  void attach(platform::File& file);
  void detach();

  // Reads lines.size() lines, which stay readable through text() until the next read.
  [[nodiscard]] platform::IoResult read_record(std::span<Line> lines);
  std::string_view text(Line line) const {
    return line.size == 0 ? std::string_view()
                          : std::string_view(buffer_.data() + record_ + line.begin, line.size);
  }

  [[nodiscard]] platform::IoResult read_line(std::string& line);
  // Passes over one line without keeping it, however long it is.
  [[nodiscard]] platform::IoResult skip_line();
  // True when no byte is left or the next byte is a Ctrl-Z. Keeps the record.
  [[nodiscard]] platform::IoResult eof(bool& at_end);
  // The bytes of the source passed so far, line ends included: after eof(), where the next line
  // starts. Kept by the line-by-line reading above, not by find_record.
  std::uint64_t consumed() const { return passed_ + pos_; }

  // Reads records of record.size() lines, as read_record does, until the data end (eof) or the
  // last line of a record equals `last`. Keeps that record; when none is found, the lines are
  // the record read last or empty, and the reading stands at the end. A file that can be read
  // again (File::rereadable) may be read twice, unless the searches so far show that this
  // costs more than it saves.
  [[nodiscard]] platform::IoResult find_record(std::span<Line> record, std::string_view last);

  // Takes each record of a reading.
  class RecordSink {
   public:
    // The record that starts `offset` bytes into the source, its lines readable through text()
    // until the call returns; false to stop the reading there.
    virtual bool take(std::uint64_t offset, std::span<const Line> record) = 0;

   protected:
    ~RecordSink() = default;
  };
  // Reads records of record.size() lines up to the data end, as read_record and eof read them
  // one after another, and hands each to `sink`, once its end test is done, until it says stop.
  // A failed read is one of the record after the one handed last. The reading stands after the
  // record handed last, which stays readable.
  [[nodiscard]] platform::IoResult read_records(std::span<Line> record, RecordSink& sink);

  // The vector loop that find_record passes over the data with, or none for the plain reading
  // of every record. The widest this processor has unless told otherwise, as tests do.
  void use_skimmer(const Skimmer* skimmer) { skimmer_ = skimmer; }

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  // Makes a byte available at pos_ unless the data have ended; the refill itself is rare.
  platform::IoResult fill() { return pos_ < end_ || data_ended_ ? 0 : refill(); }
  platform::IoResult refill();
  platform::IoResult take_line(Line* line);
  platform::IoResult pass_pending_lf();
  std::size_t next_line_end(std::size_t from) const;
  bool is_crlf(std::size_t at) const { return (crlf_[at / 64] >> (at % 64) & 1) != 0; }
  bool take_buffered_record(std::span<Line> record);
  void classify(std::size_t from);
  // Brings the bitmaps up to date after a search that went without them.
  void catch_up() {
    if (unclassified_ != kNone) classify(std::exchange(unclassified_, kNone));
  }

  // The search by vector loop (textfind.cpp).
  static void leave_empty(std::span<Line> record);
  platform::IoResult scout(std::string_view last, bool& seen, std::uint64_t& first);
  platform::IoResult skim_find(std::span<Line> record, std::string_view last, std::uint64_t first,
                               bool& found);
  platform::IoResult read_block(std::size_t keep, std::size_t& got);
  std::size_t record_start(std::size_t at, std::uint64_t marks, std::size_t lines,
                           std::size_t start, std::uint64_t& lines_before) const;
  void take_found(std::span<Line> record, std::size_t at, std::size_t size, std::size_t start);
  void hand_over(std::size_t start);

  platform::File* file_ = nullptr;
  std::vector<char> buffer_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  std::uint64_t passed_ = 0;    // bytes of the source let go from the front of the buffer
  std::size_t record_ = kNone;  // where the record being kept starts, or none
  bool data_ended_ = false;
  // A line ended by CR passes over an LF that follows it. The LF is looked for only when the
  // next byte is needed, so a console read never waits for a byte after the CR.
  bool pending_lf_ = false;
  // Bitmaps of the buffer, bit i for buffer_[i]. ends_: the last byte of every line end (an LF,
  // or a CR that no LF follows), and bit end_ always; the next line starts one byte further.
  // crlf_: an LF that follows a CR, so that the line's text ends a byte earlier. Finding the
  // next line is then a look at a word or two, whatever the line's length.
  std::vector<std::uint64_t> ends_;
  std::vector<std::uint64_t> crlf_;
  std::size_t ctrl_z_ = kNone;        // where the first Ctrl-Z stands, once it is in the buffer
  std::size_t unclassified_ = kNone;  // where the bitmaps stop being true, if they do
  const Skimmer* skimmer_ = skimmers().empty() ? nullptr : skimmers().data();
  // Searches by vector loop so far, and those among them that found their record past the first
  // read. While at most one in kFarFindsForCounting does, find_record scouts first.
  static constexpr std::uint64_t kFarFindsForCounting = 5;
  std::uint64_t lookups_ = 0;
  std::uint64_t far_finds_ = 0;
};

}  // namespace core
