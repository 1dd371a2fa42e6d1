// What a killed `quernix-add --into` left in the library, settled on Windows: a private folder
// that no running quernix-add holds (a running one holds its folder sharing no deletion, so
// that the adoption's open is refused), by its journal.
#include <windows.h>

#include "add/library_leftovers.h"
#include "add/library_staging_win32.h"
#include "add/library_words.h"
#include "system/win32/win32_layer.h"

namespace add {
namespace {

using platform::win32::system_path;

std::string read_text(const std::string& path) {
  std::string text;
  const HANDLE in = CreateFileW(system_path(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (in == INVALID_HANDLE_VALUE) return text;
  char buffer[4096];
  DWORD n = 0;
  while (ReadFile(in, buffer, sizeof buffer, &n, nullptr) && n > 0) text.append(buffer, n);
  CloseHandle(in);
  return text;
}

bool same_file(const std::string& a, const std::string& b) {
  if (a == b) return true;
  platform::FileIdentity first;
  platform::FileIdentity second;
  return identity_of(a, first) == 0 && identity_of(b, second) == 0 && first == second;
}

}  // namespace

Leftovers settle_leftovers(const Library& library, const std::string& catalogue,
                           const std::function<bool(std::string_view raw_crc)>& in_catalogue,
                           Settle settle, Names names) {
  Leftovers out;
  const LeftoverWords words(settle, names, out);
  for (const std::string& name : names_in(library.path())) {
    if (!private_dir_name(name, kStagingPrefix)) continue;
    HeldFolder dir;
    if (!dir.adopt(library, name)) continue;  // a running adder's
    Journal journal;
    if (!read_journal(read_text(dir.path_of(kJournalName)), journal)) {
      // A folder without a complete journal: nothing was appended, nothing removed.
      const std::vector<std::string> copies = dir.names();
      if (!copies.empty()) {
        if (settle == Settle::Do) {
          for (const std::string& copy : copies)
            DeleteFileW(system_path(dir.path_of(copy)).c_str());
        }
        words.copies_only(library.path_of(name), copies.size());
      }
    } else if (!same_file(journal.catalogue, from_root(catalogue))) {
      words.for_another_catalogue(library.path_of(name), journal.catalogue);
      continue;
    } else {
      for (const JournalEntry& entry : journal.entries) {
        const bool appended = in_catalogue(entry.raw_crc);
        words.entry(entry.original, appended, library.path_of(entry.final_name));
        if (settle == Settle::Say) continue;
        const Settling settled =
            appended ? complete(library, dir, entry) : take_back(library, dir, entry);
        if (!settled.problem.empty()) words.problem(entry.original, settled.problem);
      }
      if (settle == Settle::Do && dir.names().size() == 1) {
        DeleteFileW(system_path(dir.path_of(kJournalName)).c_str());
      }
    }
    if (settle == Settle::Do) dir.remove_if_empty();
  }
  return out;
}

}  // namespace add
