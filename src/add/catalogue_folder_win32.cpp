/*
 * Cuts a path at its last separator of either kind, and puts the calling thread's last error into
 * words.
 */
#include <windows.h>

#include "add/catalogue_folder.h"
#include "system/win32/win32_layer.h"

namespace add {

std::string folder_of(const std::string& name) {
  const std::size_t separator = name.find_last_of("\\/");
  if (separator == std::string::npos) return ".";
  // A separator at 0 is kept, since cutting before it would leave an empty name.
  return separator == 0 ? name.substr(0, 1) : name.substr(0, separator);
}

std::string system_reason() { return platform::win32::system_words(GetLastError()); }

}  // namespace add
