// WIN2DOS keeps the length, changes only the 18 letters, and maps each to its fixed byte.
#include <cstdlib>

#include "core/codepage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string in(reinterpret_cast<const char*>(data), size);
  const std::string out = core::WIN2DOS(in);
  if (out.size() != in.size()) std::abort();
  static constexpr std::string_view kWin =
      "\xF6\xFC\xF3\xF5\xFA\xE9\xE1\xFB\xED\xD6\xDC\xD3\xD5\xDA\xC9\xC1\xDB\xCD";
  static constexpr std::string_view kDos =
      "\x94\x81\xA2\x8B\xA3\x82\xA0\xFB\xA1\x99\x9A\xE0\x8A\xE9\x90\xB5\xEB\xD6";
  for (std::size_t i = 0; i < in.size(); ++i) {
    const std::size_t k = kWin.find(in[i]);
    if (out[i] != (k == std::string_view::npos ? in[i] : kDos[k])) std::abort();
  }
  return 0;
}
