#include "fixtures.h"

namespace e2e {

std::string cas_image(std::uint16_t blknum, std::uint16_t blkmar, std::string_view data,
                      char filler) {
  std::string image(144, filler);
  image[0] = 0x11;
  image[1] = static_cast<char>(blknum >> 8);
  image[2] = static_cast<char>(blknum & 0xFF);
  image[3] = static_cast<char>(blkmar >> 8);
  image[4] = static_cast<char>(blkmar & 0xFF);
  image.append(data);
  return image;
}

std::string cas_sized(std::uint32_t bsize, std::string_view pattern) {
  if (pattern.empty()) pattern = "\x01";
  std::string data;
  for (std::uint32_t i = 144; i < bsize; ++i) data.push_back(pattern[(i - 144) % pattern.size()]);
  return cas_image(static_cast<std::uint16_t>(bsize / 128), static_cast<std::uint16_t>(bsize % 128),
                   data);
}

std::int64_t raw_crc(std::string_view image) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(image[i]); };
  const std::size_t bsize = (byte(1) * 256u + byte(2)) * 128u + byte(3) * 256u + byte(4);
  std::int64_t sum = 0;
  for (std::size_t i = 144; i < bsize; ++i) sum += byte(i);
  return sum;
}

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

std::string found(std::string_view name, const Record& record) {
  return found(name, record.full, record.file, record.crc);
}

std::string found(std::string_view name, std::string_view full_as_shown, std::string_view file,
                  std::string_view crc) {
  std::string text;
  text.append(name).append(" :\r\n");
  text.append(" A keresett program teljes neve: ").append(full_as_shown).append("\r\n");
  text.append(" A keresett program fileneve   : ").append(file).append("\r\n");
  text.append(" A keresett program Raw CRC-je : ").append(crc).append("\r\n");
  return text;
}

std::string not_found(std::string_view name, std::int64_t fcrc) {
  return "!!! Ez a program (" + std::string(name) + ") (" + std::to_string(fcrc) +
         ") m\x82g nem szerepel az adatb\xA0zisban!\r\n";
}

std::string open_error(std::string_view name) {
  return "Input file (" + std::string(name) + ") open error. Skipped...\r\n";
}

namespace {
std::string field12(std::string_view name) {
  return std::string(name.size() < 12 ? 12 - name.size() : 0, ' ') + std::string(name);
}
}  // namespace

std::string not_cas(std::string_view name) {
  return field12(name) + " file isn't a valid CAS file. Skipped...\r\n";
}

std::string bad_header(std::string_view name) {
  return field12(name) + " file isn't have a valid CAS header. Skipped...\r\n";
}

std::string del_line(std::string_view name) {
  std::string line = "DEL \"";
  for (const char c : name) {
    line.push_back(c);
    if (c == '%') line.push_back('%');
  }
  return line + "\"\r\n";
}

}  // namespace e2e
