// TextIn's reading of every record, for a reader that keeps something of each one.
#include "core/textin.h"

namespace core {

platform::IoResult TextIn::read_records(std::span<Line> record, RecordSink& sink) {
  catch_up();
  for (;;) {
    // Records wholly in the buffer, with a byte after them, need no end test.
    for (std::uint64_t offset = consumed(); take_buffered_record(record); offset = consumed()) {
      if (!sink.take(offset, record)) return 0;
    }
    const std::uint64_t offset = consumed();
    if (const platform::IoResult result = read_record(record); result != 0) return result;
    bool at_end = false;
    if (const platform::IoResult result = eof(at_end); result != 0) return result;
    if (!sink.take(offset, record) || at_end) return 0;
  }
}

}  // namespace core
