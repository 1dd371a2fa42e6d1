/*
 * Copies text to the output, replacing what the chosen rule does not let through with hexadecimal
 * escapes. Control bytes and backslashes are settled on the single byte; bytes from 0x80 up go
 * through the UTF-8 decoder, unless the rule is for single-byte text. Catalogue lines are first
 * decoded to UTF-8, then take the same path.
 */
#include "core/visible_text.h"

#include "core/codepage.h"
#include "core/utf8.h"

namespace core {
namespace {

void append_hex(std::string& out, std::string_view bytes) {
  static constexpr std::string_view kHex = "0123456789abcdef";
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    out += "\\x";
    out.push_back(kHex[byte >> 4]);
    out.push_back(kHex[byte & 0xF]);
  }
}

// The caller has dealt with codes below 0x80, so the first test in effect selects the C1 controls.
bool reorders_or_breaks_lines(char32_t code) {
  return code < 0xA0 || code == 0x061C || code == 0x200E || code == 0x200F ||
         (code >= 0x2028 && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

}  // namespace

void append_visible(std::string& out, std::string_view text, Visible rule) {
  const bool backslash = rule == Visible::Field || rule == Visible::Guarded;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (byte < 0x20 || byte == 0x7F) {
      append_hex(out, text.substr(pos++, 1));
    } else if (byte == '\\' && backslash) {
      out += "\\\\";
      ++pos;
    } else if (byte < 0x80 || rule == Visible::SingleByte) {
      out.push_back(static_cast<char>(byte));
      ++pos;
    } else {
      const std::size_t start = pos;
      char32_t code = 0;
      const bool valid = next_utf8(text, pos, code);  // moves one byte on when not valid
      const std::string_view character = text.substr(start, pos - start);
      // `code` is looked at only when valid. U+202E becomes \xe2\x80\xae; in C3 41 only the C3 is
      // escaped, and the scan resumes at the 41.
      if (!valid || (rule != Visible::Field && reorders_or_breaks_lines(code))) {
        append_hex(out, character);
      } else {
        out.append(character);
      }
    }
  }
}

void append_visible_catalogue(std::string& out, std::string_view line, Visible rule) {
  std::string decoded;
  append_cp1250_as_utf8(decoded, line);
  append_visible(out, decoded, rule);
}

}  // namespace core
