#include <windows.h>

#include "add/catalogue_folder.h"
#include "system/win32/win32_layer.h"

namespace add {

std::string folder_of(const std::string& name) {
  const std::size_t separator = name.find_last_of("\\/");
  if (separator == std::string::npos) return ".";
  return separator == 0 ? name.substr(0, 1) : name.substr(0, separator);
}

// A folder's entries reach the disk with the file system's own journal (NTFS): Windows offers
// no flush of a folder to a program without backup rights.
bool flush_folder_of(const std::string& /*name*/) { return true; }

std::string system_reason() { return platform::win32::system_words(GetLastError()); }

}  // namespace add
