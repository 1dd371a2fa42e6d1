// The state of an open file on Windows, asked so that the volume is asked as seldom as it can be.
//
// GetFileInformationByHandle, and FileIdInfo of GetFileInformationByHandleEx, ask the file system
// for the volume's serial number each time: under Wine 8 that is a look at the volume, 0.2 to 0.6
// ms a call, against about 1 us for each query below (FileStandardInfo, FileBasicInfo,
// NtQueryInformationFile's FileInternalInformation, measured on Linux). On Windows all of them
// are the file system's own calls (IRP_MJ_QUERY_INFORMATION, IRP_MJ_QUERY_VOLUME_INFORMATION):
// cheap, but the volume query still goes down to the file system driver.
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "system/win32/win32_layer.h"

namespace platform::win32 {
namespace {

// A FILETIME's count of 100 ns since 1601, as nanoseconds since 1970.
std::int64_t nanoseconds(std::int64_t ticks) {
  constexpr std::int64_t kTicksBefore1970 = 116'444'736'000'000'000;
  return (ticks - kTicksBefore1970) * 100;
}

// NtQueryInformationFile's FileInternalInformation: the file's index on its volume, as
// GetFileInformationByHandle gives it, without a look at the volume.
struct InternalInformation {
  LARGE_INTEGER index;
};
constexpr ULONG kFileInternalInformation = 6;
constexpr ULONG kFileFsVolumeInformation = 1;
// NtQueryInformationFile and NtQueryVolumeInformationFile have the same form.
using QueryInformationFile = LONG(WINAPI*)(HANDLE, void* io_status, void* info, ULONG size,
                                           ULONG info_class);
struct IoStatus {
  void* status;
  ULONG_PTR information;
};

QueryInformationFile ntdll(const char* name) {
  return reinterpret_cast<QueryInformationFile>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), name)));
}

bool file_index(HANDLE handle, std::uint64_t& index) {
  static const QueryInformationFile query = ntdll("NtQueryInformationFile");
  if (query != nullptr) {
    IoStatus io{};
    InternalInformation info{};
    if (query(handle, &io, &info, sizeof info, kFileInternalInformation) >= 0) {
      index = static_cast<std::uint64_t>(info.index.QuadPart);
      return true;
    }
  }
  BY_HANDLE_FILE_INFORMATION all;
  if (!GetFileInformationByHandle(handle, &all)) return false;
  index = static_cast<std::uint64_t>(all.nFileIndexHigh) << 32 | all.nFileIndexLow;
  return true;
}

// The serial number of the volume that holds the open file or folder `handle`: one query of the
// volume (FileFsVolumeInformation), where GetVolumeInformationByHandleW makes three.
bool volume_serial(HANDLE handle, DWORD& serial) {
  static const QueryInformationFile query = ntdll("NtQueryVolumeInformationFile");
  if (query != nullptr) {
    // FILE_FS_VOLUME_INFORMATION, with room for any label.
    struct {
      LARGE_INTEGER created;
      ULONG serial;
      ULONG label_length;
      BOOLEAN objects;
      WCHAR label[MAX_PATH + 1];
    } info{};
    IoStatus io{};
    if (query(handle, &io, &info, sizeof info, kFileFsVolumeInformation) >= 0) {
      serial = info.serial;
      return true;
    }
  }
  return GetVolumeInformationByHandleW(handle, nullptr, 0, &serial, nullptr, nullptr, nullptr, 0) !=
         0;
}

}  // namespace

bool file_state(HANDLE handle, std::optional<DWORD>& serial, FileState& state,
                std::int64_t& now_ns) {
  FILE_STANDARD_INFO standard;
  FILE_BASIC_INFO basic;
  std::uint64_t index = 0;
  if (GetFileType(handle) != FILE_TYPE_DISK ||
      !GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard) ||
      standard.Directory ||
      !GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic) ||
      !file_index(handle, index)) {
    return false;
  }
  if (!serial) {
    DWORD number = 0;
    if (!volume_serial(handle, number)) return false;
    serial = number;
  }
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  state.identity = {*serial, index};
  state.size = static_cast<std::uint64_t>(standard.EndOfFile.QuadPart);
  state.modified_ns = nanoseconds(basic.LastWriteTime.QuadPart);
  state.changed_ns = nanoseconds(basic.ChangeTime.QuadPart);
  now_ns = nanoseconds(static_cast<std::int64_t>(
      static_cast<std::uint64_t>(now.dwHighDateTime) << 32 | now.dwLowDateTime));
  return true;
}

bool in_current_folder(std::string_view name, const std::wstring& wide) {
  if (name.find_first_of("\\/:") != std::string_view::npos) return false;
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

std::optional<DWORD> current_folder_serial() {
  const HANDLE folder = CreateFileW(L".", FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (folder == INVALID_HANDLE_VALUE) return std::nullopt;
  DWORD serial = 0;
  const bool known = volume_serial(folder, serial);
  CloseHandle(folder);
  if (!known) return std::nullopt;
  return serial;
}

}  // namespace platform::win32
