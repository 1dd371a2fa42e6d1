#include "torol_shown.h"

#include "utf8.h"

namespace torol {
namespace {

void escape(std::string& out, unsigned char byte) {
  static constexpr std::string_view kHex = "0123456789abcdef";
  out += "\\x";
  out.push_back(kHex[byte >> 4]);
  out.push_back(kHex[byte & 0xF]);
}

// Line and paragraph separators and the bidirectional controls, which reorder or break what a
// terminal shows just as a control byte can.
bool invisible_layout(char32_t code) {
  return code == 0x061C || code == 0x200E || code == 0x200F || (code >= 0x2028 && code <= 0x202E) ||
         (code >= 0x2066 && code <= 0x2069);
}

}  // namespace

std::string shown(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const std::size_t start = pos;
    char32_t code = 0;
    if (!quernix::next_utf8(bytes, pos, code) || code < 0x20 || (code >= 0x7F && code < 0xA0) ||
        invisible_layout(code)) {
      for (std::size_t i = start; i < pos; ++i) escape(out, static_cast<unsigned char>(bytes[i]));
    } else if (code == '\\') {
      out += "\\\\";
    } else {
      out.append(bytes.substr(start, pos - start));
    }
  }
  return out;
}

}  // namespace torol
