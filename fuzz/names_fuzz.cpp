// A file's name against a catalogue line, and both as a person's terminal is shown them. The
// input is the name, a NUL, then the line.
//
// Names agree as the reference reads them: the name's characters (UTF-8, or each byte as the
// code page 1250 character it is when the name is not UTF-8), the line's by code page 1250, each
// taken to its small letter by the C library's case mapping when code page 1250 holds it; an
// undefined byte is a character of its own that no UTF-8 name holds.
//
// What the terminal rule writes holds no control byte, no C1 control, no line separator and no
// bidirectional control, and is valid UTF-8.
#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cwctype>
#include <string>
#include <vector>

#include "core/codepage.h"
#include "core/name_match.h"
#include "core/utf8.h"
#include "core/visible_text.h"

namespace {

constexpr char32_t kUndefined = 0x110000;  // plus the byte: outside Unicode

char32_t cp1250_character(unsigned char byte) {
  std::string utf8;
  core::append_cp1250_as_utf8(utf8, std::string(1, static_cast<char>(byte)));
  std::size_t pos = 0;
  char32_t code = 0;
  core::next_utf8(utf8, pos, code);
  return code == core::kReplacementCharacter ? kUndefined + byte : code;
}

bool in_cp1250(char32_t code) {
  if (code >= kUndefined) return true;
  std::string utf8;
  std::string converted;
  core::append_utf8(utf8, code);
  return core::utf8_to_cp1250(utf8, converted);
}

// Only the letters of code page 1250 fold: U+212A KELVIN SIGN is no k here.
char32_t small(char32_t code) {
  return code >= kUndefined || !in_cp1250(code)
             ? code
             : static_cast<char32_t>(std::towlower(static_cast<wint_t>(code)));
}

std::vector<char32_t> name_characters(std::string_view name) {
  std::vector<char32_t> out;
  if (core::is_valid_utf8(name)) {
    std::size_t pos = 0;
    while (pos < name.size()) {
      char32_t code = 0;
      core::next_utf8(name, pos, code);
      out.push_back(small(code));
    }
  } else {
    for (const char c : name) out.push_back(small(cp1250_character(static_cast<unsigned char>(c))));
  }
  return out;
}

std::vector<char32_t> line_characters(std::string_view line) {
  std::vector<char32_t> out;
  for (const char c : line) out.push_back(small(cp1250_character(static_cast<unsigned char>(c))));
  return out;
}

bool steers(char32_t code) {
  return code < 0x20 || (code >= 0x7F && code < 0xA0) || code == 0x061C || code == 0x200E ||
         code == 0x200F || (code >= 0x2028 && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

void check_shown(const std::string& shown) {
  if (!core::is_valid_utf8(shown)) std::abort();
  std::size_t pos = 0;
  while (pos < shown.size()) {
    char32_t code = 0;
    core::next_utf8(shown, pos, code);
    if (steers(code)) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool locale = std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr;
  if (!locale) std::abort();
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t nul = input.find('\0');
  if (nul == std::string_view::npos) return 0;
  const std::string_view name = input.substr(0, nul);
  const std::string_view line = input.substr(nul + 1);
  if (core::names_agree(name, line) != (name_characters(name) == line_characters(line))) {
    std::abort();
  }
  check_shown(core::visible(name, core::Visible::Person));
  std::string shown;
  core::append_visible_catalogue(shown, line, core::Visible::Person);
  check_shown(shown);
  return 0;
}
