// The folder that holds the catalogue: where a new catalogue and the size note are made, and
// what is flushed so that their names reach the disk.
#pragma once

#include <string>

namespace add {

std::string folder_of(const std::string& name);

// Flushes the folder of `name` to the disk; false with errno set when it cannot be. Linux
// only: on Windows the file system's journal keeps a folder's names.
bool flush_folder_of(const std::string& name);

// The system's words for its last error (errno, GetLastError).
std::string system_reason();

}  // namespace add
