// A text from outside written by the datafile's XML rule: what an XML reader takes back from it
// (fuzz/reference.h, a plain reading of entities and character references) is the text itself,
// with only what XML 1.0 cannot hold written as \xhh and a backslash doubled; and the written
// text holds no markup and nothing an attribute would normalise.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "core/xml_text.h"
#include "reference.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string written = core::xml_text(text);
  const std::optional<std::string> read = reference::xml_unescape(written);
  if (!read) std::abort();  // markup, a forbidden character or a bad reference was written
  if (*read != reference::xml_read_back(text)) std::abort();
  return 0;
}
