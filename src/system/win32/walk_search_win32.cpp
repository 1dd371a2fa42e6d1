// A companion's pattern expanded as Windows programs expand theirs (cmd hands them `*.cas` as
// typed): the system's directory search, by long names only.
#include <windows.h>
// after windows.h
#include <shlwapi.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/walk.h"
#include "system/win32/win32_layer.h"

namespace platform::win32 {

bool search_pattern(const std::string& pattern, std::vector<std::string>& names,
                    PathLook& failure) {
  names.clear();
  const std::wstring wide = widen(pattern);
  const std::size_t cut = wide.find_last_of(L"\\/:");
  const std::wstring last = cut == std::wstring::npos ? wide : wide.substr(cut + 1);
  WIN32_FIND_DATAW data;
  // Standard information, for the short name: the search matches a pattern against both names.
  const HANDLE search = FindFirstFileExW(system_path(pattern).c_str(), FindExInfoStandard, &data,
                                         FindExSearchNameMatch, nullptr, 0);
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    const bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
                         error == ERROR_INVALID_NAME || error == ERROR_BAD_NETPATH ||
                         error == ERROR_BAD_NET_NAME;
    failure = {missing ? PathKind::Missing : PathKind::Unreadable, system_words(error)};
    return false;
  }
  do {
    const std::wstring_view name(data.cFileName);
    if (name == L"." || name == L"..") continue;
    // `*.cas` finds `szalag.cassette` through its short name `SZALAG~1.CAS`: an entry with a
    // short name of its own is kept only when its long name matches, so that a pattern covers
    // what a folder PATH's `*.cas` entries are, the same in every companion.
    if (data.cAlternateFileName[0] != L'\0' &&
        PathMatchSpecExW(data.cFileName, last.c_str(), PMSF_NORMAL) != S_OK) {
      continue;
    }
    names.push_back(narrow(name));
  } while (FindNextFileW(search, &data));
  const DWORD error = GetLastError();
  FindClose(search);
  if (error != ERROR_NO_MORE_FILES) {
    names.clear();
    failure = {PathKind::Unreadable, system_words(error)};
    return false;
  }
  if (names.empty()) {
    failure = {PathKind::Missing, system_words(ERROR_FILE_NOT_FOUND)};
    return false;
  }
  return true;
}

}  // namespace platform::win32
