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

// Whether a DEL line may name `name`: no control byte, none of " * ? \ / : < > | !, and no
// trailing dot or blank.
inline bool batch_safe(std::string_view name) {
  for (const char c : name) {
    if (static_cast<unsigned char>(c) < 32) return false;
    for (const char refused : std::string_view("\"*?\\/:<>|!")) {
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

// One UTF-8 character at `pos`, read by the table of the standard (shortest form, no surrogate,
// at most U+10FFFF): its length and value, or 0 for a byte that begins none.
inline std::size_t utf8_character(std::string_view text, std::size_t pos, char32_t& code) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char first = byte(pos);
  if (first < 0x80) {
    code = first;
    return 1;
  }
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (first >= 0xC2 && first <= 0xDF) {
    length = 2;
  } else if (first >= 0xE0 && first <= 0xEF) {
    length = 3;
    if (first == 0xE0) low = 0xA0;
    if (first == 0xED) high = 0x9F;
  } else if (first >= 0xF0 && first <= 0xF4) {
    length = 4;
    if (first == 0xF0) low = 0x90;
    if (first == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (pos + length > text.size()) return 0;
  if (byte(pos + 1) < low || byte(pos + 1) > high) return 0;
  code = first & (0x7F >> length);
  code = (code << 6) | (byte(pos + 1) & 0x3F);
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(pos + i) < 0x80 || byte(pos + i) > 0xBF) return 0;
    code = (code << 6) | (byte(pos + i) & 0x3F);
  }
  return length;
}

// What an XML reader gets back from a text written by the datafile's rule: every character as
// it is, but what XML 1.0 cannot hold (C0 controls other than tab, line feed and carriage
// return; U+FFFE, U+FFFF; bytes that are no UTF-8 character) as \xhh a byte, and a backslash
// doubled.
inline std::string xml_read_back(std::string_view text) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  const auto escape = [&](unsigned char b) {
    out += "\\x";
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  };
  for (std::size_t pos = 0; pos < text.size();) {
    char32_t code = 0;
    const std::size_t length = utf8_character(text, pos, code);
    if (length == 0) {
      escape(static_cast<unsigned char>(text[pos++]));
      continue;
    }
    const bool forbidden = (code < 0x20 && code != '\t' && code != '\n' && code != '\r') ||
                           code == 0xFFFE || code == 0xFFFF;
    if (forbidden) {
      for (std::size_t i = 0; i < length; ++i) escape(static_cast<unsigned char>(text[pos + i]));
    } else if (code == '\\') {
      out += "\\\\";
    } else {
      out.append(text.substr(pos, length));
    }
    pos += length;
  }
  return out;
}

// An XML attribute value or element text as a reader takes it, without any markup: the five
// predefined entities and character references replaced. Nothing when the text holds markup
// (`<`, `>`, a quote), a character XML 1.0 forbids, a bare `&` or a reference of another kind.
inline std::optional<std::string> xml_unescape(std::string_view text) {
  std::string out;
  for (std::size_t pos = 0; pos < text.size();) {
    char32_t code = 0;
    const std::size_t length = utf8_character(text, pos, code);
    if (length == 0) return std::nullopt;
    const bool xml_char = code == '\t' || code == '\n' || code == '\r' ||
                          (code >= 0x20 && code <= 0xD7FF) || (code >= 0xE000 && code <= 0xFFFD) ||
                          code >= 0x10000;
    // Literal white space other than a space would be normalised in an attribute.
    if (!xml_char || code == '<' || code == '>' || code == '"' || code == '\'' || code == '\t' ||
        code == '\n' || code == '\r') {
      return std::nullopt;
    }
    if (code != '&') {
      out.append(text.substr(pos, length));
      pos += length;
      continue;
    }
    const std::size_t end = text.find(';', pos);
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view name = text.substr(pos + 1, end - pos - 1);
    pos = end + 1;
    if (name == "amp") {
      out += '&';
    } else if (name == "lt") {
      out += '<';
    } else if (name == "gt") {
      out += '>';
    } else if (name == "quot") {
      out += '"';
    } else if (name == "apos") {
      out += '\'';
    } else if (name.size() > 2 && name.size() <= 8 && name.substr(0, 2) == "#x") {
      char32_t value = 0;
      for (const char c : name.substr(2)) {
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0) return std::nullopt;
        value = value * 16 + static_cast<char32_t>(digit);
      }
      const bool referable =
          value == '\t' || value == '\n' || value == '\r' || (value >= 0x20 && value <= 0xD7FF) ||
          (value >= 0xE000 && value <= 0xFFFD) || (value >= 0x10000 && value <= 0x10FFFF);
      if (!referable) return std::nullopt;
      // UTF-8 by hand: the reference needs no encoder of the program's.
      if (value < 0x80) {
        out += static_cast<char>(value);
      } else if (value < 0x800) {
        out += static_cast<char>(0xC0 | (value >> 6));
        out += static_cast<char>(0x80 | (value & 0x3F));
      } else if (value < 0x10000) {
        out += static_cast<char>(0xE0 | (value >> 12));
        out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (value & 0x3F));
      } else {
        out += static_cast<char>(0xF0 | (value >> 18));
        out += static_cast<char>(0x80 | ((value >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((value >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (value & 0x3F));
      }
    } else {
      return std::nullopt;
    }
  }
  return out;
}

}  // namespace reference
