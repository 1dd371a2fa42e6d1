/*
 * Converts names and texts byte by byte into forms a report field can hold.
 */
#include "report/field_text.h"

#include "core/codepage.h"
#include "core/utf8.h"

namespace report {
namespace {

constexpr char kHex[] = "0123456789abcdef";

bool is_control(unsigned char c) { return c < 0x20 || c == 0x7F; }

}  // namespace

std::string utf8_replacing(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    char32_t code = 0;
    // The loop relies on next_utf8 moving `pos` on even when it fails; otherwise a bad byte would
    // repeat forever.
    if (core::next_utf8(text, pos, code)) {
      out.append(text.substr(start, pos - start));
    } else {
      core::append_utf8(out, core::kReplacementCharacter);
    }
  }
  return out;
}

bool needs_hex(std::string_view text) {
  // Tab and line feed count as control bytes too, so a valid UTF-8 name holding one still needs
  // hex.
  for (const char c : text) {
    if (is_control(static_cast<unsigned char>(c))) return true;
  }
  return !core::is_valid_utf8(text);
}

std::string hex_bytes(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (const char c : text) {
    // Without the cast a byte such as 0xE9 could be negative and index outside kHex; with it, the
    // digits are "e9".
    const auto b = static_cast<unsigned char>(c);
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 15]);
  }
  return out;
}

std::string catalogue_utf8(std::string_view text) {
  std::string out;
  core::append_cp1250_as_utf8(out, text);
  return out;
}

}  // namespace report
