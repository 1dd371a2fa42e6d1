// The fixtures that the unit tests, the end-to-end tests, the fuzzers and the benchmarks build
// alike: CAS images, catalogues, and plain readings of the catalogue's lines and of a fatal stop
// report. They are made from the formats alone, never by the program under test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fixtures {

// A CAS image: the mark 0x11, BLKNUM and BLKMAR high byte first, and a header of 144 bytes. It
// declares BLKNUM * 128 + BLKMAR bytes; its raw CRC is the sum of the bytes from offset 144 up
// to that size.
inline constexpr unsigned char kCasMark = 0x11;
inline constexpr std::size_t kCasHeaderSize = 144;

// A CAS image: the mark, BLKNUM and BLKMAR, `filler` up to offset 144, then `data`.
std::string cas_image(std::uint16_t blknum, std::uint16_t blkmar, std::string_view data,
                      char filler = 0);

// A CAS image that declares `bsize` bytes and holds exactly that many: data bytes cycling
// through `pattern` (all 0x01 when empty).
std::string cas_sized(std::uint32_t bsize, std::string_view pattern = {});

// The size that the first five bytes of `image` declare.
std::size_t cas_declared_size(std::string_view image);

// The sum of the bytes of `image` from offset 144 up to `bsize`, all of which it must hold.
std::int64_t cas_data_sum(std::string_view image, std::size_t bsize);

// The raw CRC of `image` as the program computes it, for an image that declares its own size.
std::int64_t raw_crc(std::string_view image);

// The image most cases identify: BLKNUM 2, BLKMAR 16 and 128 data bytes 0x03.
std::string game_image();
inline constexpr std::string_view kGameCrc = "384";  // its raw CRC

struct Record {
  std::string full;
  std::string file;
  std::string crc;
};

// A catalogue of three lines a record; the last line ends with `line_end` too.
std::string catalogue(const std::vector<Record>& records, std::string_view line_end = "\r\n");

// Record `i` of a large catalogue, as people write them: an accented full name (code page
// 1250) and the file name PROG<i>.CAS.
Record numbered_record(std::size_t i, std::string crc);

// Each of `values` ended by CR LF, as the program writes its lines.
std::string lines(std::initializer_list<std::string_view> values);

// The lines of a catalogue text as the catalogue is read: CR, LF and CR LF each end a line, and
// the text ends at its end or at its first Ctrl-Z.
std::vector<std::string> split_lines(std::string_view text);

// The number of a fatal stop report: "Runtime error N at $XXXXXXXX", "  $" and the same eight
// digits, up to nine back-trace lines, an empty line, every line ended by CR LF. Nothing when
// the text has any other shape.
std::optional<int> report_number(std::string_view err);

}  // namespace fixtures
