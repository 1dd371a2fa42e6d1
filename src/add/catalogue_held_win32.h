// What the Windows files of the catalogue share: the handle held, and the system's calls on it.
#pragma once

#include <windows.h>

#include <string>

#include "add/catalogue_file.h"

namespace add {

struct CatalogueFile::Held {
  Held() = default;
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  ~Held() { reset(); }
  void reset(HANDLE other = INVALID_HANDLE_VALUE) noexcept {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    handle = other;
  }

  HANDLE handle = INVALID_HANDLE_VALUE;
};

// Which file on disk the information is of: its volume serial number and file index.
inline platform::FileIdentity identity_in(const BY_HANDLE_FILE_INFORMATION& info) {
  return {info.dwVolumeSerialNumber,
          (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

}  // namespace add
