// Plain reference readings of the program's formats, written for clarity rather than speed:
// the fuzz targets check the program against them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/fixtures.h"

namespace reference {

// What checking `image` as a CAS image writes, and its raw CRC; nothing when a byte it needs is
// missing (the run stops with 100).
struct CheckResult {
  std::string out;
  std::int32_t fcrc = 0;
};

inline std::optional<CheckResult> check(std::string_view image, std::string_view name) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(image[i]); };
  const std::string field =
      std::string(name.size() < 12 ? 12 - name.size() : 0, ' ') + std::string(name);
  CheckResult r;
  if (image.empty()) return std::nullopt;
  if (byte(0) != fixtures::kCasMark) {
    r.out = field + " file isn't a valid CAS file. Skipped...\r\n";
    return r;
  }
  if (image.size() < 3) return std::nullopt;
  const long blknum = byte(1) * 256L + byte(2);
  r.out += std::to_string(blknum) + "\r\n";
  if (image.size() < 5) return std::nullopt;
  const long blkmar = byte(3) * 256L + byte(4);
  r.out += std::to_string(blkmar) + "\r\n";
  const std::size_t bsize = fixtures::cas_declared_size(image);
  if (bsize == 0) {
    r.out += field + " file isn't have a valid CAS header. Skipped...\r\n";
    return r;
  }
  if (image.size() < std::max(bsize, fixtures::kCasHeaderSize)) return std::nullopt;
  const std::int64_t sum = fixtures::cas_data_sum(image, bsize);
  r.fcrc = sum > std::numeric_limits<std::int32_t>::max() ? 0 : static_cast<std::int32_t>(sum);
  return r;
}

// The catalogue lookup of `s` in `text`: the record read last, and whether it matched.
struct LookupResult {
  std::string s1, s2, s3;
  bool found = false;
};

inline LookupResult lookup(std::string_view text, std::string_view s) {
  const std::vector<std::string> lines = fixtures::split_lines(text);
  std::size_t next = 0;
  // Past the end of the text every read gives an empty line.
  const auto read_line = [&] { return next < lines.size() ? lines[next++] : std::string(); };
  LookupResult r;
  for (;;) {
    r.s1 = read_line();
    r.s2 = read_line();
    r.s3 = read_line();
    if (next == lines.size() || r.s3 == s) break;
  }
  r.found = r.s3 == s;
  return r;
}

// The words of a command line: bytes 1 to 32 separate words outside quotes, a NUL ends the
// line, a pair of quotes adds nothing, any other quote flips the quoted state; a backslash is an
// ordinary byte. Read one byte at a time with the state written out.
// The file-name lines of every record of `s` in `text`, in catalogue order: the records the
// lookup reads, a last partial one padded with empty lines.
inline std::vector<std::string> names_of(std::string_view text, std::string_view s) {
  const std::vector<std::string> lines = fixtures::split_lines(text);
  const auto line = [&](std::size_t i) { return i < lines.size() ? lines[i] : std::string(); };
  std::vector<std::string> names;
  std::size_t next = 0;
  do {
    if (line(next + 2) == s) names.push_back(line(next + 1));
    next += 3;
  } while (next < lines.size());
  return names;
}

inline std::vector<std::string> split(std::string_view line) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;
  bool quoted = false;
  for (std::size_t i = 0; i < line.size() && line[i] != '\0'; ++i) {
    const char c = line[i];
    const bool separator = static_cast<unsigned char>(c) <= 32;
    if (!in_word) {
      if (separator) continue;
      in_word = true;
      word.clear();
      quoted = false;
    }
    if (separator && !quoted) {
      words.push_back(word);
      in_word = false;
    } else if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
      ++i;  // both dropped, the state kept
    } else if (c == '"') {
      quoted = !quoted;
    } else {
      word.push_back(c);
    }
  }
  if (in_word) words.push_back(word);
  return words;
}

// Whether a DEL line may name `name`: no control byte, none of " * ? \ / : < > |, and no
// trailing dot or blank.
inline bool batch_safe(std::string_view name) {
  for (const char c : name) {
    if (static_cast<unsigned char>(c) < 32) return false;
    for (const char refused : std::string_view("\"*?\\/:<>|")) {
      if (c == refused) return false;
    }
  }
  return name.empty() || (name.back() != '.' && name.back() != ' ');
}

// The first line of standard input: up to CR, LF or Ctrl+Z.
inline std::string typed_line(std::string_view input) {
  std::string line;
  for (const char c : input) {
    if (c == '\r' || c == '\n' || c == 0x1A) break;
    line.push_back(c);
  }
  return line;
}

}  // namespace reference
