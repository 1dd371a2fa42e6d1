/*
 * Serves one file's bytes through a window, pos_ up to end_, over a buffer that refill()
 * overwrites from its start. Callers refill only when that window is used up or given up, so no
 * wanted byte is lost and a sink sees each run once. A file must be attached before any read or
 * close.
 */
#include "core/byte_file.h"

#include <algorithm>
#include <span>

#include "core/byte_sum.h"
#include "platform/ioerror.h"

namespace core {

platform::IoResult ByteFile::attach(std::unique_ptr<platform::File> file) {
  file_ = std::move(file);
  pos_ = end_ = 0;
  return 0;
}

platform::IoResult ByteFile::close() {
  const platform::IoResult result = file_->close();
  // After a failed close the file stays held, so is_open() remains true.
  if (result == 0) file_.reset();
  return result;
}

[[gnu::noinline]] platform::IoResult ByteFile::refill() {
  std::size_t got = 0;
  if (const platform::IoResult result = file_->read(buffer_, got); result != 0) return result;
  pos_ = 0;
  end_ = got;
  if (sink_ != nullptr && got != 0) sink_->take(std::span<const char>(buffer_).first(got));
  return got == 0 ? platform::ioerror::kReadPastEnd : 0;
}

platform::IoResult ByteFile::read_to_end() {
  // Bytes skipped here went to the sink, if one was set, when they were read.
  pos_ = end_;
  for (;;) {
    if (const platform::IoResult result = refill(); result != 0) {
      return result == platform::ioerror::kReadPastEnd ? 0 : result;
    }
    pos_ = end_;
  }
}

platform::IoResult ByteFile::add_bytes(std::size_t wanted, std::int64_t& sum, std::size_t& taken) {
  taken = 0;
  if (pos_ == end_) {
    if (const platform::IoResult result = refill(); result != 0) return result;
  }
  taken = std::min(end_ - pos_, wanted);
  // At most a buffer's worth of bytes of at most 255 each: far inside the 64-bit range.
  sum += static_cast<std::int64_t>(sum_of(std::span<const char>(buffer_).subspan(pos_, taken)));
  pos_ += taken;
  return 0;
}

}  // namespace core
