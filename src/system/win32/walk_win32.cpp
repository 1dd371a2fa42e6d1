// The walk through a collection on Windows, by the wide-character functions: names are the
// system's own, carried as UTF-8 (see walk.h), never squeezed through the ANSI code page.
#include <windows.h>
// after windows.h
#include <shellapi.h>

#include <optional>
#include <string_view>

#include "platform/ioerror.h"
#include "platform/walk.h"
#include "system/win32/win32_layer.h"

namespace platform {
namespace {

using win32::narrow;
using win32::system_path;
using win32::system_words;

// Folds system error codes into three results. A sharing violation, where another program holds
// the file in a conflicting mode, counts as access denied; a code without a case here,
// ERROR_PATH_NOT_FOUND among them, becomes the general failure.
IoResult io_error(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
      return ioerror::kFileNotFound;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      return ioerror::kAccessDenied;
    default:
      return ioerror::kGeneralFailure;
  }
}

// Owns a handle that open_image or open_text has already found to be a file on disk, which is why
// rereadable() can answer true without asking. Only open_image passes an identity; without one,
// identity() and state() both answer false.
class ReadOnlyFile final : public File {
 public:
  explicit ReadOnlyFile(HANDLE handle, std::optional<FileIdentity> identity = std::nullopt)
      : handle_(handle), identity_(identity) {}
  ~ReadOnlyFile() override {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  IoResult read(std::span<char> into, std::size_t& got) override {
    DWORD n = 0;
    // ReadFile counts in a DWORD, so one call asks for at most 0x40000000 bytes (1 GiB). A larger
    // span is filled only in part, and the caller must go by `got`. At the end of the file the
    // read succeeds with `got` at 0.
    const DWORD wanted = into.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(into.size());
    got = 0;
    if (!ReadFile(handle_, into.data(), wanted, &n, nullptr)) return io_error(GetLastError());
    got = n;
    return 0;
  }
  IoResult write(std::string_view) override { return ioerror::kAccessDenied; }
  IoResult seek(std::uint32_t position) override {
    LARGE_INTEGER to;
    // The 64-bit move keeps large positions positive: 0x80000000 is 2 GiB from the start, where a
    // signed 32-bit distance would turn negative.
    to.QuadPart = position;
    return SetFilePointerEx(handle_, to, nullptr, FILE_BEGIN) ? 0 : io_error(GetLastError());
  }
  bool rereadable() const override { return true; }
  bool identity(FileIdentity& id) const override {
    // `id` is left as it was when there is no identity.
    if (identity_) id = *identity_;
    return identity_.has_value();
  }
  IoResult truncate(std::uint64_t) noexcept override { return ioerror::kAccessDenied; }
  IoResult close() override {
    // The member is cleared before the handle is closed, so that neither a second close() nor the
    // destructor closes it again; a second close() returns 0.
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return handle != INVALID_HANDLE_VALUE && !CloseHandle(handle) ? io_error(GetLastError()) : 0;
  }
  // What quernix-add notes of each image, to tell it again when it places the image.
  bool state(FileState& state, std::int64_t& now_ns) const override {
    if (!identity_) return false;
    // The device number is the volume serial that open_image read from this same handle. Handing
    // it over filled in spares file_state from asking the volume again.
    std::optional<DWORD> serial = static_cast<DWORD>(identity_->device);
    return win32::file_state(handle_, serial, state, now_ns);
  }

 private:
  HANDLE handle_;
  std::optional<FileIdentity> identity_;  // an image's, asked at the open
};

// The order decides: a junction or a symbolic link to a folder carries both the reparse and the
// directory attribute, and must come out as Link, not as Folder.
EntryKind kind_of(DWORD attributes) {
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return EntryKind::Link;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return EntryKind::Folder;
  if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) return EntryKind::Special;
  return EntryKind::File;
}

class Win32Walk final : public Walk {
 public:
  // FILE_FLAG_BACKUP_SEMANTICS is needed because CreateFileW opens no folder without it. Sharing
  // everything lets the look succeed beside programs that are reading or writing the file.
  PathLook look(const std::string& path) override {
    // Opened for no access at all, so that a link is followed and nothing is read or woken.
    const HANDLE handle = CreateFileW(system_path(path).c_str(), 0,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      // These codes mean that nothing is there under the name, a server or share that is not found
      // included. Other failures, such as access denied, leave the path Unreadable.
      const bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
                           error == ERROR_INVALID_NAME || error == ERROR_BAD_NETPATH ||
                           error == ERROR_BAD_NET_NAME;
      return {missing ? PathKind::Missing : PathKind::Unreadable, system_words(error)};
    }
    // The kind starts as File and stays so when the attributes of a disk handle cannot be read.
    PathLook out{PathKind::File, {}};
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(handle) != FILE_TYPE_DISK) {
      out.kind = PathKind::Special;
    } else if (GetFileInformationByHandle(handle, &info) &&
               (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      out.kind = PathKind::Folder;
    }
    CloseHandle(handle);
    return out;
  }

  // Entries come in the order the system gives them, unsorted. When the search breaks off midway,
  // those read so far stay in `entries`, so a caller must go by the result.
  bool list(const std::string& folder, std::vector<FolderEntry>& entries,
            std::string& reason) override {
    entries.clear();
    std::string every = folder;
    if (!ends_with_separator(every)) every.push_back('\\');
    every.push_back('*');
    const std::wstring pattern = system_path(every);
    WIN32_FIND_DATAW data;
    // The basic information level leaves out the short names, which nothing here uses;
    // search_pattern needs them and asks for the standard level.
    const HANDLE search = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data,
                                           FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) {
      // The root of an empty drive has not even "." and "..".
      const DWORD error = GetLastError();
      if (error == ERROR_FILE_NOT_FOUND) return true;
      reason = system_words(error);
      return false;
    }
    bool ok = true;
    do {
      const std::wstring_view name(data.cFileName);
      if (name == L"." || name == L"..") continue;
      entries.push_back({narrow(name), kind_of(data.dwFileAttributes)});
    } while (FindNextFileW(search, &data));
    // FindNextFileW returns false at the end as well as on a failure, and only the error code
    // tells them apart. It is read before FindClose, which could overwrite it.
    if (const DWORD error = GetLastError(); error != ERROR_NO_MORE_FILES) {
      reason = system_words(error);
      ok = false;
    }
    FindClose(search);
    return ok;
  }

  // With Follow::No a link is opened itself, so its reparse attribute shows and it is refused
  // below. Sharing only reads keeps others from writing to or deleting the image while it is open,
  // and the open fails if someone already has it open for writing.
  OpenedImage open_image(const std::string& path, Follow follow) override {
    OpenedImage out;
    const DWORD flags = follow == Follow::No ? FILE_FLAG_OPEN_REPARSE_POINT : 0;
    const HANDLE handle =
        CreateFileW(system_path(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                    OPEN_EXISTING, flags | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      out.reason = system_words(GetLastError());
      return out;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    // The checks ask the open handle, not the path, so they hold for the very file that will be
    // read.
    if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &info)) {
      out.reason = kSpecialReason;
    } else if (kind_of(info.dwFileAttributes) == EntryKind::Link) {
      out.reason = kLinkReason;
    } else if (kind_of(info.dwFileAttributes) != EntryKind::File) {
      out.reason = kSpecialReason;
    }
    // A reason that is not empty marks a refusal. The handle has no owner until ReadOnlyFile takes
    // it, so it is closed by hand here.
    if (!out.reason.empty()) {
      CloseHandle(handle);
      return out;
    }
    // The high half is widened before the shift, since a 32-bit value cannot be shifted by 32.
    // High 1 and low 5 give 4294967301 bytes.
    out.size = static_cast<std::uint64_t>(info.nFileSizeHigh) << 32 | info.nFileSizeLow;
    // Volume serial and file index together name the file rather than the path: two hard links to
    // one file give the same pair.
    out.identity =
        FileIdentity{info.dwVolumeSerialNumber,
                     static_cast<std::uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow};
    out.file = std::make_unique<ReadOnlyFile>(handle, out.identity);
    return out;
  }

  OpenedText open_text(const std::string& path) override {
    OpenedText out;
    // Looked at first with no access at all, which reads nothing and wakes no device; only a
    // regular file is then opened for reading, and must still be one.
    const std::wstring name = system_path(path);
    const HANDLE look =
        CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (look == INVALID_HANDLE_VALUE) {
      out.reason = system_words(GetLastError());
      return out;
    }
    // For a kind that is not Readable the result carries the kind alone, with no file and no
    // reason.
    out.kind = text_kind(look);
    CloseHandle(look);
    if (out.kind != TextKind::Readable) return out;
    const HANDLE handle = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      out.reason = system_words(GetLastError());
      return out;
    }
    LARGE_INTEGER size{};
    // Asked again because the name may have come to stand for something else between the two
    // opens.
    out.kind = text_kind(handle);
    if (out.kind != TextKind::Readable || !GetFileSizeEx(handle, &size)) {
      // A reason is given only when the size could not be read; otherwise the kind says why there
      // is no file.
      if (out.kind == TextKind::Readable) out.reason = system_words(GetLastError());
      CloseHandle(handle);
      return out;
    }
    out.size = static_cast<std::uint64_t>(size.QuadPart);
    out.file = std::make_unique<ReadOnlyFile>(handle, std::nullopt);
    return out;
  }

  bool expands_patterns() const override { return true; }
  bool search(const std::string& pattern, std::vector<std::string>& names,
              PathLook& failure) override {
    return win32::search_pattern(pattern, names, failure);
  }

 private:
  // A regular file is read; named pipes are not: the catalogue is a file on a disk.
  static TextKind text_kind(HANDLE handle) {
    // A folder's handle also reports FILE_TYPE_DISK, so that case goes on to the attributes below.
    // The default takes in FILE_TYPE_UNKNOWN, which a failed query returns too.
    switch (GetFileType(handle)) {
      case FILE_TYPE_DISK:
        break;
      case FILE_TYPE_CHAR:
        return TextKind::CharacterDevice;
      case FILE_TYPE_PIPE:
        return TextKind::Pipe;
      default:
        return TextKind::Other;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle, &info)) return TextKind::Readable;  // its read says
    return (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? TextKind::Folder
                                                                   : TextKind::Readable;
  }
};

}  // namespace

std::unique_ptr<Walk> open_walk() { return std::make_unique<Win32Walk>(); }

std::vector<std::string> path_arguments(int argc, char** argv) {
  (void)argc;
  (void)argv;
  std::vector<std::string> words;
  int count = 0;
  // The command line is split afresh from its UTF-16 form, because `argv` holds the words in the
  // ANSI code page, where some characters of a name may be lost. Word 0, the program, is skipped,
  // and one LocalFree releases the whole array.
  wchar_t** const wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return words;
  for (int i = 1; i < count; ++i) words.push_back(narrow(wide[i]));
  LocalFree(wide);
  return words;
}

bool ends_with_separator(const std::string& folder) {
  // A colon counts, since `D:` means the current folder of that drive: list() then searches `D:*`,
  // while an added backslash would make it the root.
  return !folder.empty() && (folder.back() == '/' || folder.back() == '\\' || folder.back() == ':');
}

const char* readable_text_kinds() { return "a regular file"; }

}  // namespace platform
