// The system error codes of the Windows layer sorted into the program's I/O error numbers.
#include "platform/ioerror.h"
#include "system/win32/win32_layer.h"

namespace platform::win32 {

IoResult from_windows(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
      return ioerror::kFileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_FILENAME_EXCED_RANGE:
      return ioerror::kPathNotFound;
    case ERROR_TOO_MANY_OPEN_FILES:
      return ioerror::kTooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_DIR_NOT_EMPTY:
    case ERROR_ALREADY_EXISTS:
      return ioerror::kAccessDenied;
    case ERROR_INVALID_HANDLE:
      return ioerror::kInvalidHandle;
    case ERROR_DISK_FULL:
      return ioerror::kWriteFailure;
    default:
      break;
  }
  if (code >= ERROR_WRITE_PROTECT && code <= ERROR_GEN_FAILURE) {
    return static_cast<IoResult>(code + ioerror::kDeviceFailureOffset);
  }
  // Any other code is its own number, as long as it is one.
  return code != 0 && code <= 0xFFFF ? static_cast<IoResult>(code) : ioerror::kGeneralFailure;
}

}  // namespace platform::win32
