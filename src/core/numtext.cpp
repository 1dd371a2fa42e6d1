/*
 * Writes integers and padded text as new strings, keeping no state.
 */
#include "core/numtext.h"

#include <charconv>

namespace core::numtext {

std::string decimal(std::int32_t value) {
  // Room for -2147483648, 11 characters, so to_chars cannot fail.
  char digits[12];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
  return std::string(digits, end);
}

std::string right_aligned(std::string_view text, std::size_t width) {
  std::string field;
  // Without the test the unsigned difference would wrap.
  if (text.size() < width) field.assign(width - text.size(), ' ');
  field.append(text);
  return field;
}

}  // namespace core::numtext
