// Fixture files and the expected bytes of the program's reports.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace e2e {

// A CAS image: 0x11, BLKNUM and BLKMAR high byte first, `filler` up to offset 144, then `data`.
std::string cas_image(std::uint16_t blknum, std::uint16_t blkmar, std::string_view data,
                      char filler = 0);

// A CAS image that declares `bsize` bytes and holds exactly that many: data bytes cycling
// through `pattern` (all 0x01 when empty).
std::string cas_sized(std::uint32_t bsize, std::string_view pattern = {});

// The raw CRC of `image` as the program computes it, for an image that declares its own size.
std::int64_t raw_crc(std::string_view image);

struct Record {
  std::string full;
  std::string file;
  std::string crc;
};

// A catalogue of three lines a record; the last line ends with `line_end` too.
std::string catalogue(const std::vector<Record>& records, std::string_view line_end = "\r\n");

// What the program writes.
inline constexpr std::string_view kPrompt = "Keresett CRC: ";
inline constexpr std::string_view kClosing = "\r\nQUERNIX Ready...\r\n";
std::string found(std::string_view name, const Record& record);
std::string found(std::string_view name, std::string_view full_as_shown, std::string_view file,
                  std::string_view crc);
std::string not_found(std::string_view name, std::int64_t fcrc);
std::string open_error(std::string_view name);
std::string not_cas(std::string_view name);
std::string bad_header(std::string_view name);
std::string del_line(std::string_view name);

}  // namespace e2e
