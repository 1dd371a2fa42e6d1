// A file written whole or not at all: the bytes go to a new file beside it under a name of its
// own, flushed to the disk, then renamed over `path` in one step. A reader of `path` sees the
// old file or the new one, never part of one; a failure leaves `path` as it was and no
// temporary behind. One implementation per OS (posix/whole_file_posix.cpp,
// win32/whole_file_win32.cpp). Names as the walk carries them (walk.h).
#pragma once

#include <string>
#include <string_view>

namespace platform {

// True when `path` now holds exactly `bytes`; else false, with the system's words in `reason`.
bool write_whole_file(const std::string& path, std::string_view bytes, std::string& reason);

}  // namespace platform
