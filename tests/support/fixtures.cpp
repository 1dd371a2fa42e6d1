/*
 * Builds CAS images and catalogue texts for the tests, and reads sizes, sums, lines and
 * runtime-error reports back out of bytes. cas_sized splits a size into the two header values for
 * cas_image, and cas_declared_size joins them again. raw_crc then sums the data bytes up to that
 * declared size.
 */
#include "support/fixtures.h"

#include <algorithm>
#include <utility>

namespace fixtures {

namespace {
// Without the cast a byte such as E9 could come out negative where char is signed, and spoil sizes
// and sums.
unsigned byte_at(std::string_view image, std::size_t i) {
  return static_cast<unsigned char>(image[i]);
}

bool is_hex8(std::string_view digits) {
  if (digits.size() != 8) return false;
  for (const char c : digits) {
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}
}  // namespace

std::string cas_image(std::uint16_t blknum, std::uint16_t blkmar, std::string_view data,
                      char filler) {
  std::string image(kCasHeaderSize, filler);
  image[0] = static_cast<char>(kCasMark);
  // Both values are stored high byte first.
  image[1] = static_cast<char>(blknum >> 8);
  image[2] = static_cast<char>(blknum & 0xFF);
  image[3] = static_cast<char>(blkmar >> 8);
  image[4] = static_cast<char>(blkmar & 0xFF);
  image.append(data);
  return image;
}

// The header declares exactly bsize: 272 gives 2 and 16, with 128 data bytes. Below 144 no data is
// added, but the image still has its whole header. bsize / 128 must fit in 16 bits.
std::string cas_sized(std::uint32_t bsize, std::string_view pattern) {
  // An empty pattern would make the remainder below divide by zero.
  if (pattern.empty()) pattern = "\x01";
  std::string data;
  for (std::uint32_t i = kCasHeaderSize; i < bsize; ++i) {
    data.push_back(pattern[(i - kCasHeaderSize) % pattern.size()]);
  }
  return cas_image(static_cast<std::uint16_t>(bsize / 128), static_cast<std::uint16_t>(bsize % 128),
                   data);
}

std::size_t cas_declared_size(std::string_view image) {
  return (byte_at(image, 1) * 256u + byte_at(image, 2)) * 128u + byte_at(image, 3) * 256u +
         byte_at(image, 4);
}

// The image must hold at least bsize bytes. A bsize of 144 or less gives 0.
std::int64_t cas_data_sum(std::string_view image, std::size_t bsize) {
  std::int64_t sum = 0;
  for (std::size_t i = kCasHeaderSize; i < bsize; ++i) sum += byte_at(image, i);
  return sum;
}

std::int64_t raw_crc(std::string_view image) {
  return cas_data_sum(image, cas_declared_size(image));
}

// Its raw CRC is 128 * 3 = 384.
std::string game_image() { return cas_image(2, 16, std::string(128, '\x03')); }

std::string catalogue(const std::vector<Record>& records, std::string_view line_end) {
  std::string text;
  for (const Record& r : records) {
    for (const std::string* line : {&r.full, &r.file, &r.crc}) {
      text += *line;
      text += line_end;
    }
  }
  return text;
}

Record numbered_record(std::size_t i, std::string crc) {
  return {"J\xE1t\xE9k sz\xE1m " + std::to_string(i) + " (\xC1rv\xEDzt\xFBr\xF5)",
          "PROG" + std::to_string(i) + ".CAS", std::move(crc)};
}

std::string lines(std::initializer_list<std::string_view> values) {
  std::string text;
  for (const std::string_view v : values) text.append(v).append("\r\n");
  return text;
}

std::vector<std::string> split_lines(std::string_view text) {
  // Text from the first 1A byte on is dropped; without one, find gives npos and everything is
  // kept.
  text = text.substr(0, text.find('\x1A'));
  std::vector<std::string> result;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t end = std::min(text.find_first_of("\r\n", pos), text.size());
    result.emplace_back(text.substr(pos, end - pos));
    pos = end;
    // CR LF counts as one line end, a lone CR or LF as one too: "a\r\n\nb" gives "a", "" and "b".
    if (pos < text.size()) pos += text.compare(pos, 2, "\r\n") == 0 ? 2u : 1u;
  }
  return result;
}

// Gives the number only if the whole text has the exact form of a report, and nullopt at the first
// departure from it.
std::optional<int> report_number(std::string_view err) {
  constexpr std::string_view kHead = "Runtime error ";
  if (!err.starts_with(kHead)) return std::nullopt;
  err.remove_prefix(kHead.size());
  int number = 0;
  std::size_t digits = 0;
  while (digits < err.size() && err[digits] >= '0' && err[digits] <= '9') {
    number = number * 10 + (err[digits] - '0');
    ++digits;
  }
  if (digits == 0 || digits > 5 || err[0] == '0') return std::nullopt;
  err.remove_prefix(digits);
  // 15 is 5 for " at $", 8 hex digits and 2 for the line end.
  if (!err.starts_with(" at $") || err.size() < 15) return std::nullopt;
  const std::string_view location = err.substr(5, 8);
  if (!is_hex8(location) || err.substr(13, 2) != "\r\n") return std::nullopt;
  err.remove_prefix(15);
  if (err.substr(0, 3) != "  $" || err.substr(3, 8) != location || err.substr(11, 2) != "\r\n") {
    return std::nullopt;
  }
  err.remove_prefix(13);
  // Up to nine more address lines may follow the first; a tenth is left over and fails the
  // blank-line test below.
  for (int trace = 0; trace < 9 && err.starts_with("  $"); ++trace) {
    if (err.size() < 13 || !is_hex8(err.substr(3, 8)) || err.substr(11, 2) != "\r\n") {
      return std::nullopt;
    }
    err.remove_prefix(13);
  }
  if (err != "\r\n") return std::nullopt;
  return number;
}

}  // namespace fixtures
