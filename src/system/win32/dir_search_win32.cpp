// The directory search on Windows: FindFirstFileW and FindNextFileW, with the entries that the
// asked-for attributes exclude passed over. The pattern, in the ANSI code page, is matched by the
// system as FindFirstFileA would match it (against the long and the 8.3 short name); each name
// is then given in the ANSI code page, as FindFirstFileA would give it, but without its best-fit
// letters: FindFirstFileA lists Señor.cas as Senor.cas under code page 1250, the name of
// another file when one sits beside it. Such a name is delivered as a look-alike.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/ioerror.h"
#include "system/win32/win32_layer.h"

namespace platform::win32 {
namespace {

// The date and time of a FILETIME as a packed DOS value in local time.
std::int32_t dos_time(const FILETIME& utc) {
  FILETIME local;
  WORD date = 0;
  WORD time = 0;
  if (!FileTimeToLocalFileTime(&utc, &local) || !FileTimeToDosDateTime(&local, &date, &time)) {
    return 0;
  }
  return static_cast<std::int32_t>((static_cast<std::uint32_t>(date) << 16) | time);
}

class FindSearch final : public Search {
 public:
  FindSearch(HANDLE handle, std::int32_t exclude) : handle_(handle), exclude_(exclude) {}
  FindSearch(const FindSearch&) = delete;
  FindSearch& operator=(const FindSearch&) = delete;
  ~FindSearch() override { FindClose(handle_); }

  WIN32_FIND_DATAW WINFINDDATA = {};

  // Delivers the current entry unless its attributes exclude it, then moves on as needed.
  std::uint16_t deliver(SEARCHREC& rec) {
    while ((static_cast<std::int32_t>(WINFINDDATA.dwFileAttributes) & exclude_) != 0) {
      if (!FindNextFileW(handle_, &WINFINDDATA)) return status(GetLastError());
    }
    rec.TIME = dos_time(WINFINDDATA.ftLastWriteTime);
    rec.SIZE = static_cast<std::int32_t>(WINFINDDATA.nFileSizeLow);
    rec.ATTR = static_cast<std::int32_t>(WINFINDDATA.dwFileAttributes);
    const std::wstring_view name = WINFINDDATA.cFileName;
    rec.lookalike = !ansi_name(name, rec.NAME);
    if (rec.lookalike) {
      rec.true_name = utf8_of(name);
    } else {
      rec.true_name.clear();
    }
    return 0;
  }

  std::uint16_t next(SEARCHREC& rec) override {
    if (!FindNextFileW(handle_, &WINFINDDATA)) return status(GetLastError());
    return deliver(rec);
  }

  // The end of the list, nothing to search (no match at all, no such folder, a file used as a
  // folder, a malformed pattern), or a failure of the search as its I/O error number.
  static std::uint16_t status(DWORD code) {
    switch (code) {
      case ERROR_NO_MORE_FILES:
      case ERROR_FILE_NOT_FOUND:
        return ioerror::kSearchNoMoreFiles;
      case ERROR_PATH_NOT_FOUND:
      case ERROR_INVALID_NAME:
      case ERROR_DIRECTORY:
        return ioerror::kSearchPathNotFound;
      case ERROR_INVALID_PARAMETER:
        return ioerror::kSearchInvalidPattern;
      default:
        return from_windows(code);
    }
  }

 private:
  HANDLE handle_;
  std::int32_t exclude_;
};

}  // namespace

std::uint16_t find_first(const std::string& pattern, std::int32_t attributes, SEARCHREC& rec) {
  rec.EXCLUDEATTR = excluded_attributes(attributes);
  WIN32_FIND_DATAW data = {};
  const HANDLE handle = FindFirstFileW(wide_name(pattern).c_str(), &data);
  if (handle == INVALID_HANDLE_VALUE) return FindSearch::status(GetLastError());
  auto search = std::make_unique<FindSearch>(handle, rec.EXCLUDEATTR);
  search->WINFINDDATA = data;
  FindSearch& running = *search;
  rec.FINDHANDLE = std::move(search);
  return running.deliver(rec);
}

}  // namespace platform::win32
