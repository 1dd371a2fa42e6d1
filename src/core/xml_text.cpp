/*
 * Decodes the text one character at a time and appends each to the caller's string as an entity, a
 * reference, an escape or its own bytes, keeping what the string already holds.
 */
#include "core/xml_text.h"

#include <cstdint>

#include "core/utf8.h"

namespace core {
namespace {

constexpr char kDigits[] = "0123456789abcdef";

void escape_byte(std::string& out, unsigned char byte) {
  out += "\\x";
  out.push_back(kDigits[byte >> 4]);
  out.push_back(kDigits[byte & 0xF]);
}

void reference(std::string& out, char32_t code) {
  out += "&#x";
  bool leading = true;
  // Six hex digits reach past U+10FFFF; leading zeros are skipped, so 0x85 gives `&#x85;`, but the
  // last digit is always written.
  for (int shift = 20; shift >= 0; shift -= 4) {
    const unsigned digit = (code >> shift) & 0xF;
    if (leading && digit == 0 && shift != 0) continue;
    leading = false;
    out.push_back(kDigits[digit]);
  }
  out.push_back(';');
}

}  // namespace

void append_xml_text(std::string& out, std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    char32_t code = 0;
    if (!next_utf8(text, pos, code)) {
      // Only one byte is written, so next_utf8 must advance pos by exactly one on failure: less
      // would loop forever, more would lose bytes.
      escape_byte(out, static_cast<unsigned char>(text[start]));
      continue;
    }
    switch (code) {
      case '&':
        out += "&amp;";
        continue;
      case '<':
        out += "&lt;";
        continue;
      case '>':
        out += "&gt;";
        continue;
      case '"':
        out += "&quot;";
        continue;
      case '\'':
        out += "&apos;";
        continue;
      case '\\':
        out += "\\\\";
        continue;
      case '\t':
      case '\n':
      case '\r':
        reference(out, code);
        continue;
      default:
        break;
    }
    // The switch has already taken tab, LF and CR; U+FFFE becomes \xef\xbf\xbe.
    if (code < 0x20 || code == 0xFFFE || code == 0xFFFF) {
      for (std::size_t i = start; i < pos; ++i)
        escape_byte(out, static_cast<unsigned char>(text[i]));
    } else if (code >= 0x7F && code <= 0x9F) {
      reference(out, code);
    } else {
      out.append(text.substr(start, pos - start));
    }
  }
}

}  // namespace core
