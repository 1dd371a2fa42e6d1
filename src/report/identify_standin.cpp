// TEMPORARY until the identification core lands: the same interface, read plainly.
#include <limits>

#include "identify.h"
#include "ioerror.h"

namespace report {

namespace {

// Reads strictly forward: five leading bytes, the rest of a 144-byte header, then the bytes to be
// summed. Each way out releases the caller's buffer.
Checked check_open(std::unique_ptr<platform::File> file, platform::ByteFile& buffer) {
  Checked out;
  if (const platform::IoResult error = buffer.attach(std::move(file)); error != 0) {
    buffer.release();
    out.reason = platform::ioerror::cause(error);
    return out;
  }
  std::uint8_t b[5] = {};
  // Running out of bytes means a cut image (Short); any other error is Unreadable and carries its
  // cause.
  const auto fail = [&](platform::IoResult error) {
    buffer.release();
    out.status = error == platform::ioerror::kReadPastEnd ? Status::Short : Status::Unreadable;
    if (out.status == Status::Unreadable) out.reason = platform::ioerror::cause(error);
    return out;
  };
  if (const auto e = buffer.next(b[0]); e != 0) return fail(e);
  if (b[0] != 0x11) {
    buffer.release();
    out.status = Status::NotCas;
    return out;
  }
  for (int i = 1; i < 5; ++i) {
    if (const auto e = buffer.next(b[i]); e != 0) return fail(e);
  }
  // Bytes 1 and 2 count blocks of 128, bytes 3 and 4 single bytes, high byte first: 0, 10, 1, 4
  // gives 1280 + 260 = 1540. The largest result, 8454015, fits 32 bits, and only four zero bytes
  // give 0.
  const std::int32_t bsize = (b[1] * 256 + b[2]) * 128 + b[3] * 256 + b[4];
  if (bsize <= 0) {
    buffer.release();
    out.status = Status::BadHeader;
    return out;
  }
  std::uint8_t skip = 0;
  // Skips bytes 5 to 143 so that the sum starts at offset 144. They must exist even if `bsize` is
  // smaller; then nothing is summed and the result is NoRawCrc.
  for (int i = 5; i < 144; ++i) {
    if (const auto e = buffer.next(skip); e != 0) return fail(e);
  }
  std::int64_t sum = 0;
  // `bsize` counts from the start of the file, header included. One call may take fewer bytes than
  // asked, so `i` moves on by `n`, the number taken.
  for (std::int32_t i = 144; i < bsize;) {
    std::size_t n = 0;
    if (const auto e = buffer.add_bytes(static_cast<std::size_t>(bsize - i), sum, n); e != 0) {
      return fail(e);
    }
    i += static_cast<std::int32_t>(n);
  }
  buffer.release();
  // The sum is 64 bits wide because over 8 million bytes of 255 would pass 2147483647. Such a sum,
  // like 0, is no raw CRC.
  if (sum == 0 || sum > std::numeric_limits<std::int32_t>::max()) {
    out.status = Status::NoRawCrc;
  } else {
    out.status = Status::Unknown;
    out.raw_crc = static_cast<std::int32_t>(sum);
  }
  return out;
}

}  // namespace

Checked check(std::unique_ptr<platform::File> file, std::uint64_t size,
              platform::ByteFile& buffer) {
  // `size` serves only to tell an empty file from a cut one; it does not limit the reading.
  Checked out = check_open(std::move(file), buffer);
  // An empty file is no CAS file, though the check stops at its first byte as at a cut one.
  if (out.status == Status::Short && size == 0) out.status = Status::NotCas;
  return out;
}

// Only A to Z are folded; accented letters must match byte for byte. The length test keeps `b[i]`
// in range.
bool names_agree(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace report
