// I/O error numbers: the numbers that name the cause of a fatal stop, and the exit status it
// ends with, with their words for a person; the search statuses and the device failures'
// offset. The platform layers sort their system's error codes into these.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform::ioerror {

inline constexpr std::uint16_t kFileNotFound = 2;
inline constexpr std::uint16_t kPathNotFound = 3;  // also a name that is too long
inline constexpr std::uint16_t kTooManyOpenFiles = 4;
inline constexpr std::uint16_t kAccessDenied = 5;  // read-only, a directory, a sharing violation
inline constexpr std::uint16_t kInvalidHandle = 6;
inline constexpr std::uint16_t kReadPastEnd = 100;   // a byte file delivered fewer bytes than asked
inline constexpr std::uint16_t kWriteFailure = 101;  // a text stream could not hand over its bytes
inline constexpr std::uint16_t kWriteProtected = 150;
inline constexpr std::uint16_t kGeneralFailure = 162;
inline constexpr std::uint16_t kDivisionByZero = 200;
inline constexpr std::uint16_t kStackOverflow = 202;
inline constexpr std::uint16_t kOutOfMemory = 203;
inline constexpr std::uint16_t kAccessViolation = 216;

// Windows' device failures, from ERROR_WRITE_PROTECT (19) to ERROR_GEN_FAILURE (31), are the
// numbers kWriteProtected to kGeneralFailure: the system code plus this offset.
inline constexpr std::uint16_t kDeviceFailureOffset = kWriteProtected - 19;
static_assert(kDeviceFailureOffset == 131 && 31 + kDeviceFailureOffset == kGeneralFailure);

// The statuses that end a directory search, as the Windows directory search numbers them; a
// search that fails otherwise ends with its system code.
inline constexpr std::uint16_t kSearchPathNotFound = 3;
inline constexpr std::uint16_t kSearchInvalidPattern = 13;  // "invalid data": a malformed pattern
inline constexpr std::uint16_t kSearchNoMoreFiles = 18;

// A search that ends with one of these found nothing more, or had no folder to search: the scan
// is over. Any other status is a failure of the search, and is its I/O error number.
constexpr bool search_ended(std::uint16_t status) noexcept {
  return status == kSearchNoMoreFiles || status == kSearchPathNotFound ||
         status == kSearchInvalidPattern;
}

// The exit status of a command line the program does not take (sysexits' EX_USAGE). No fatal
// stop: a run that ends with it has done nothing.
inline constexpr int kUsageError = 64;

// What went wrong, for a person reading the terminal.
constexpr std::string_view cause(std::uint16_t number) noexcept {
  switch (number) {
    case kFileNotFound:
      return "no such file";
    case kPathNotFound:
      return "no such directory, or the name is too long";
    case kTooManyOpenFiles:
      return "too many open files";
    case kAccessDenied:
      return "access denied (read-only, a directory, or held by another program)";
    case kInvalidHandle:
      return "not open (the program was started without it)";
    case kReadPastEnd:
      return "shorter than its header declares";
    case kWriteFailure:
      return "cannot be written (disk full, or nothing reads it any more)";
    case kWriteProtected:
      return "write-protected";
    case kDivisionByZero:
      return "internal error: division by zero";
    case kStackOverflow:
      return "internal error: stack overflow";
    case kOutOfMemory:
      return "out of memory";
    case kAccessViolation:
      return "internal error: access violation";
    default:
      return "system failure";
  }
}

}  // namespace platform::ioerror
