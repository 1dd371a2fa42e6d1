// The writes of the append on Windows (catalogue_append.cpp has their order), the look whether
// the catalogue's name still leads to the file held, and a new catalogue: written under a
// hidden name in its folder, flushed, and only then renamed into its name by its handle, never
// replacing a file: where another program created the catalogue meanwhile, the run reads that
// one instead.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "add/catalogue_file.h"
#include "add/catalogue_folder.h"
#include "add/catalogue_held_win32.h"
#include "add/stop_point.h"
#include "system/win32/held_file_win32.h"
#include "system/win32/win32_layer.h"

namespace add {
namespace {

using platform::win32::system_path;

void discard_held(HANDLE handle) { (void)platform::win32::delete_by_handle(handle); }

// The hidden names of new catalogues of `name` begin so; the process number follows.
std::string hidden_prefix_for(const std::string& name) {
  const std::size_t separator = name.find_last_of("\\/");
  const std::string bare = separator == std::string::npos ? name : name.substr(separator + 1);
  return folder_of(name) + "\\." + bare + ".quernix-add-";
}

// Removes what killed runs left under those names. A running adder holds its file sharing no
// deletion, so that only a file nobody holds any more goes.
void remove_left_behind(const std::string& prefix) {
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW(system_path(prefix + "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  const std::string folder = prefix.substr(0, prefix.find_last_of('\\') + 1);
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      DeleteFileW(system_path(folder + platform::win32::narrow(found.cFileName)).c_str());
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

}  // namespace

bool CatalogueFile::put_at(std::string_view bytes, std::int64_t offset, std::size_t taken_before,
                           std::size_t total, std::string& reason) {
  OVERLAPPED at = {};
  at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xFFFFFFFFU);
  at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
  DWORD n = 0;
  if (!WriteFile(held_->handle, bytes.data(), static_cast<DWORD>(bytes.size()), &n, &at)) {
    reason = "the write failed (" + system_reason() + ")";
    return false;
  }
  if (n != bytes.size()) {
    reason = "the system took only " + std::to_string(taken_before + n) + " of " +
             std::to_string(total) + " bytes (a full disk or a file-size limit)";
    return false;
  }
  return true;
}

bool CatalogueFile::flush(std::string& reason) {
  if (FlushFileBuffers(held_->handle)) return true;
  reason = "cannot be flushed to the disk (" + system_reason() + ")";
  return false;
}

// While the catalogue is held, sharing neither writing nor deleting, no other program can
// rename or remove it; the look still says where it is if the name leads elsewhere.
bool CatalogueFile::name_leads_here(std::string& where) const {
  const HANDLE named = CreateFileW(system_path(name_).c_str(), 0,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (named != INVALID_HANDLE_VALUE) {
    BY_HANDLE_FILE_INFORMATION info;
    const bool here = GetFileInformationByHandle(named, &info) && identity_in(info) == identity_;
    CloseHandle(named);
    if (here) return true;
  }
  std::wstring path(MAX_PATH, L'\0');
  DWORD n = GetFinalPathNameByHandleW(held_->handle, path.data(), MAX_PATH, 0);
  if (n >= MAX_PATH) {
    path.resize(n);
    n = GetFinalPathNameByHandleW(held_->handle, path.data(), n, 0);
  }
  path.resize(n < path.size() ? n : 0);
  char file[40];
  std::snprintf(file, sizeof file, " (volume %08llX, file index %llu)",
                static_cast<unsigned long long>(identity_.device),
                static_cast<unsigned long long>(identity_.number));
  where = (path.empty() ? std::string("a file renamed meanwhile") : platform::win32::narrow(path)) +
          file;
  return false;
}

AppendOutcome CatalogueFile::create(std::string_view records, std::string& reason) {
  return create_named(records, reason);
}

AppendOutcome CatalogueFile::create_named(std::string_view records, std::string& reason) {
  const std::string prefix = hidden_prefix_for(name_);
  remove_left_behind(prefix);
  const std::wstring hidden = system_path(prefix + std::to_string(GetCurrentProcessId()));
  const auto make = [&hidden] {
    return CreateFileW(hidden.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ,
                       nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
  };
  const HANDLE handle = make();
  if (handle == INVALID_HANDLE_VALUE) {
    reason = "cannot be created (" + system_reason() + ")";
    return AppendOutcome::Refused;
  }
  held_->reset(handle);
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) {
    reason = "cannot be created (" + system_reason() + ")";
    discard_held(handle);
    return AppendOutcome::Refused;
  }
  identity_ = identity_in(info);
  // A failure here leaves nothing behind: the hidden file goes when its handle is closed.
  if (!put_at(records, 0, 0, records.size(), reason) || !flush(reason)) {
    discard_held(handle);
    return AppendOutcome::Failed;
  }
  stop_point(Step::Unnamed);
  if (const DWORD error = platform::win32::rename_by_handle(handle, system_path(name_));
      error != 0) {
    SetLastError(error);
    reason = "cannot be created (" + system_reason() + ")";
    discard_held(handle);
    return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? AppendOutcome::Raced
                                                                       : AppendOutcome::Failed;
  }
  // Hidden only while it had no name: the catalogue is an ordinary file.
  FILE_BASIC_INFO basic = {};
  basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic);
  return settle_linked(reason);
}

// A folder's entries reach the disk with the file system's journal: nothing more to settle.
AppendOutcome CatalogueFile::settle_linked(std::string& reason) { return named_at_last(reason); }

}  // namespace add
