/*
 * Looks at a file, checks it again and deletes or moves it, all through one open handle.
 * first_look() opens the file and leaves the handle in the state; recheck() passes its ownership
 * on and keeps a plain pointer, which the acts then use. The calls must therefore come in that
 * order for each file. A move is a rename of the handle, or across volumes a hidden copy that is
 * renamed before the original is deleted. Copies left by interrupted runs are found again by their
 * name prefix.
 */
#include "torol/torol_acting_win32.h"

#include <cstdlib>
#include <string_view>
#include <utility>

#include "core/catalogue.h"
#include "system/win32/win32_layer.h"
#include "torol/torol_prefixes.h"
#include "torol/torol_shown.h"

namespace torol {

// Both slashes separate folders here, and a colon follows a drive letter or introduces an
// alternate data stream.
const std::string_view kNotInBareName = "/\\:";
const core::Visible kShownGuard = core::Visible::Person;
const char kSeparator = '\\';

namespace {

using platform::win32::HeldFile;
using platform::win32::system_words;

std::string words(DWORD error) { return system_words(error); }

// Windows has two codes for a name already in use, and both must lead to the same words in the
// report.
bool taken(DWORD error) { return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS; }

// Adds a separator only where none is there: `C:\` and `a.txt` give `C:\a.txt`, while `D:\out`
// gives `D:\out\a.txt`.
std::wstring in_folder(const std::wstring& folder, const std::wstring& name) {
  return folder.ends_with(L'\\') || folder.ends_with(L'/') ? folder + name : folder + L'\\' + name;
}

// Test builds only: QUERNIX_TOROL_HOLD names a file that is made once the first file of the run
// is checked and held; the run goes on when it has been removed (or after a minute), so that
// another program can be shown what the held file refuses.
void hold_point() {
#ifdef QUERNIX_TEST_HOOKS
  static bool held_once = false;
  const char* const flag = std::getenv("QUERNIX_TOROL_HOLD");
  // The exchange comes last, so the one hold is used up only when the variable is set.
  if (flag == nullptr || *flag == '\0' || std::exchange(held_once, true)) return;
  const std::wstring name = platform::win32::widen(flag);
  // CREATE_NEW fails when the file already exists, and the run then goes on without waiting.
  const HANDLE made = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (made == INVALID_HANDLE_VALUE) return;
  CloseHandle(made);
  // At most 6000 rounds of 10 ms, which is 60 seconds.
  for (int waited = 0; waited < 6000 && GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES;
       ++waited) {
    Sleep(10);
  }
#endif
}

// The file's own attributes and times on the copy, which was made hidden.
DWORD take_basics(const HeldFile& from, const HeldFile& to) {
  FILE_BASIC_INFO basic;
  if (!GetFileInformationByHandleEx(from.handle(), FileBasicInfo, &basic, sizeof basic)) {
    return GetLastError();
  }
  // A zero time in this structure leaves that time of the copy alone.
  basic.ChangeTime.QuadPart = 0;  // the system's to set
  return SetFileInformationByHandle(to.handle(), FileBasicInfo, &basic, sizeof basic)
             ? 0
             : GetLastError();
}

}  // namespace

Acting::Acting(std::unique_ptr<State> state) : state_(std::move(state)) {}
// Defined here because unique_ptr needs the complete State to destroy it, and the shared header
// only declares it.
Acting::~Acting() = default;

platform::System& Acting::system() { return state_->system; }

Outcome Acting::first_look(const Target& target, Looked& looked) {
  // Lets go of a file that an earlier look found but no re-check took. After a refusal below,
  // `looked` stays empty.
  state_->looked.reset();
  std::unique_ptr<HeldFile> held;
  if (const DWORD error = HeldFile::open(platform::win32::system_path(target.path), held);
      error != 0) {
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
      return Outcome::failed("no such file");
    }
    if (error == ERROR_SHARING_VIOLATION) return Outcome::failed("in use by another program");
    return Outcome::failed("cannot be looked at (" + words(error) + ")");
  }
  const platform::win32::HeldInfo& info = held->info();
  // Asked before the directory test, since a junction is a directory as well and would otherwise
  // get the less exact reason.
  if (info.reparse_point()) return Outcome::failed("a link or junction (a reparse point)");
  if (info.directory()) return Outcome::failed("a directory");
  if (!info.disk) return Outcome::failed("not a regular file");
  if (info.links > 1) return Outcome::failed("has " + std::to_string(info.links) + " hard links");
  // Checked here: Wine, run as root, would delete such a file all the same.
  if (info.read_only()) return Outcome::failed("read-only (the read-only attribute)");
  if (info.system()) return Outcome::failed("a system file");
  // Known before the re-check, which would open the catalogue that this handle holds.
  if (is_the_catalogue(info.identity)) return Outcome::failed("the catalogue's own file");
  // The results are filled in only once every test has passed; the handle is kept open so that the
  // file cannot be exchanged before the re-check.
  looked.id = info.identity;
  looked.size = info.size;
  state_->looked = std::move(held);
  return {};
}

Outcome Acting::recheck(Recheck& recheck, const Target& target, Identified& checked) {
  // The pointer has to be read before the move on the next line empties `looked`. It does not own
  // the file, so the acts may use it only while the result of a successful re-check lives.
  state_->checked = state_->looked.get();
  Outcome identified = recheck.check_file(std::move(state_->looked), target.name, checked);
  if (identified) hold_point();
  return identified;
}

bool Acting::is_the_catalogue(const platform::FileIdentity& id) {
  const std::wstring name = platform::win32::widen(core::kCatalogueName);
  // Asks for attributes only and shares everything, so that the open does not clash with a handle
  // already holding the file. A catalogue that cannot be opened gives false.
  const HANDLE handle = CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  const bool known = GetFileInformationByHandle(handle, &info) != 0;
  CloseHandle(handle);
  // The file number comes in two 32-bit halves: high 2 and low 5 give 0x200000005. The high half
  // is widened before the shift, which would otherwise exceed its type.
  return known && platform::FileIdentity{info.dwVolumeSerialNumber,
                                         static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 |
                                             info.nFileIndexLow} == id;
}

Outcome Acting::delete_checked(const Target& target, Identified& checked) {
  (void)target;
  (void)checked;
  HeldFile& held = *state_->checked;
  // This only marks the file; it goes when the handle is closed below.
  if (const DWORD error = held.delete_on_close(); error != 0) {
    return Outcome::failed("cannot be deleted (" + words(error) + ")");
  }
  (void)held.close();
  return {};
}

// Needs `into` to be set. A rename is tried first, and only ERROR_NOT_SAME_DEVICE leads on to the
// copy; other errors end the move with the original untouched.
Outcome Acting::move_checked(const Target& target, Identified& checked) {
  (void)checked;
  HeldFile& held = *state_->checked;
  const std::wstring name = platform::win32::widen(target.name);
  const std::wstring final_path =
      platform::win32::system_path(platform::win32::narrow(in_folder(*state_->into, name)));
  // An early answer for the common case. A name taken after this look is still caught by the
  // rename, whose error is tested with taken().
  if (GetFileAttributesW(final_path.c_str()) != INVALID_FILE_ATTRIBUTES) {
    return Outcome::failed("the name is taken in the folder");
  }
  const DWORD moved = held.rename_to(final_path);
  if (moved == 0) {
    (void)held.close();
    return {};
  }
  if (taken(moved)) return Outcome::failed("the name is taken in the folder");
  if (moved != ERROR_NOT_SAME_DEVICE)
    return Outcome::failed("cannot be moved (" + words(moved) + ")");
  // Across volumes: a hidden copy, complete and on the disk before it takes the name; only then
  // does the original go.
  const std::wstring hidden = platform::win32::system_path(platform::win32::narrow(in_folder(
      *state_->into, platform::win32::widen(kCopyPrefix) + std::to_wstring(GetCurrentProcessId()) +
                         L"-" + std::to_wstring(++state_->copies))));
  // The hidden name joins the prefix, the process id and a counter: process 4120 ends its third
  // copy's name in `4120-3`. The counter also rises for copies that fail, so no name is used twice
  // in a run.
  std::unique_ptr<HeldFile> copy;
  DWORD error = HeldFile::copy_whole(held, hidden, copy);
  // Each step runs only if the one before succeeded, so `error` keeps the first failure.
  // Attributes and times are set before the rename, so the file never shows under its final name
  // while still marked hidden by the copying.
  if (error == 0) error = take_basics(held, *copy);
  if (error == 0) error = copy->rename_to(final_path);
  if (error != 0) {
    // `copy` may be empty when the hidden file could not even be made.
    if (copy) {
      (void)copy->delete_on_close();
      (void)copy->close();
    }
    return Outcome::failed(taken(error)
                               ? "the name is taken in the folder"
                               : "cannot be copied into the folder (" + words(error) + ")");
  }
  (void)copy->close();
  // The copy already has its final name, so a failure here leaves the file in both folders and
  // says so.
  if (const DWORD gone = held.delete_on_close(); gone != 0) {
    return Outcome::failed("copied, but the original cannot be deleted (" + words(gone) + ")");
  }
  (void)held.close();
  return {};
}

Outcome Acting::trash_checked(const Target& target, Identified& checked, std::string& where) {
  (void)target;
  (void)checked;
  (void)where;
  return Outcome::failed("no trash on this system");  // refused before the first line
}

// Matches by prefix alone, whatever process id the name holds. One file that cannot be removed is
// reported and the search goes on.
void remove_unfinished_copies(const std::wstring& folder, const std::string& folder_name,
                              const std::function<void(const std::string&)>& report) {
  WIN32_FIND_DATAW found;
  const std::wstring pattern = in_folder(folder, platform::win32::widen(kCopyPrefix) + L"*");
  const HANDLE search = FindFirstFileW(pattern.c_str(), &found);
  // No match and a folder that cannot be searched both end here, without a report.
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
    const std::wstring name = found.cFileName;
    std::string where = folder_name;
    if (!where.ends_with('\\') && !where.ends_with('/')) where.push_back('\\');
    where = shown(where + platform::win32::narrow(name));
    // The original is still in its folder: the copy is only a copy.
    const std::wstring path =
        platform::win32::system_path(platform::win32::narrow(in_folder(folder, name)));
    // DeleteFileW refuses a read-only file, so the attributes are cleared first. If that fails,
    // the delete below reports the trouble.
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (DeleteFileW(path.c_str())) {
      report("removed " + where + ", an unfinished copy of an interrupted run");
    } else {
      report("cannot remove " + where +
             ", an unfinished copy of an interrupted run: " + words(GetLastError()));
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

}  // namespace torol
