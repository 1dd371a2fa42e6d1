#include "add/record_form.h"

#include <cstdio>
#include <utility>

#include "core/codepage.h"
#include "core/numtext.h"
#include "core/utf8.h"

namespace add {
namespace {

constexpr char kCtrlZ = 0x1A;

bool is_control(char byte) {
  const auto value = static_cast<unsigned char>(byte);
  return value < 0x20 || value == 0x7F;
}

// Why `name` cannot stand as a catalogue line, or empty when it can; `converted` is its code
// page 1250 form.
std::string line_problem(std::string_view name, std::string& converted) {
  // A Ctrl-Z ends the catalogue for every lookup, and a CR or LF would split the record.
  if (name.find(kCtrlZ) != std::string_view::npos) return "the name holds a Ctrl-Z";
  for (const char byte : name) {
    if (is_control(byte)) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02X", static_cast<unsigned char>(byte));
      return std::string("the name holds the control byte ") + hex;
    }
  }
  if (!core::is_valid_utf8(name)) return "the name is not valid UTF-8";
  if (core::utf8_to_cp1250(name, converted)) return {};
  // Name the first character that the code page lacks, in a form every terminal shows.
  std::size_t pos = 0;
  std::string one;
  while (pos < name.size()) {
    const std::size_t start = pos;
    char32_t code = 0;
    core::next_utf8(name, pos, code);
    if (!core::utf8_to_cp1250(name.substr(start, pos - start), one)) {
      char text[16];
      std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(code));
      return std::string("the name holds ") + text + ", which code page 1250 lacks";
    }
  }
  return "the name cannot be written in code page 1250";
}

}  // namespace

std::string_view full_name_of(std::string_view bare_name) {
  const std::size_t dot = bare_name.rfind('.');
  return dot == std::string_view::npos ? bare_name : bare_name.substr(0, dot);
}

bool form_record(std::string_view bare_name, std::int32_t raw_crc, Record& record,
                 std::string& reason) {
  std::string file_name;
  reason = line_problem(bare_name, file_name);
  if (!reason.empty()) return false;
  if (full_name_of(bare_name).empty()) {
    reason = "no full name: the name is only an extension";
    return false;
  }
  // The full name is a part of the file name up to a dot, which is one byte in both forms.
  record.full_name = std::string(full_name_of(file_name));
  record.file_name = std::move(file_name);
  record.raw_crc = core::numtext::decimal(raw_crc);
  return true;
}

}  // namespace add
