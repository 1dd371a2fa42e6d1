// The walk through a collection on POSIX: names are bytes, kinds come from the directory entry
// or, where the file system does not give them, from lstat.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/ioerror.h"
#include "platform/walk.h"
#include "system/posix/platform_posix.h"
#include "system/posix/posix_open.h"

namespace platform {
namespace {

std::string system_words(int error) { return std::strerror(error); }

IoResult io_error(int error) {
  switch (error) {
    case ENOENT:
      return ioerror::kFileNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
      return ioerror::kAccessDenied;
    default:
      return ioerror::kGeneralFailure;
  }
}

// An image open for reading only; writing is refused.
class ReadOnlyFile final : public File {
 public:
  explicit ReadOnlyFile(int fd) : fd_(fd) {}

  IoResult read(std::span<char> into, std::size_t& got) override {
    const int error = posix::read_some(fd_.get(), into, got);
    return error == 0 ? 0 : io_error(error);
  }
  IoResult write(std::string_view) override { return ioerror::kAccessDenied; }
  IoResult seek(std::uint32_t position) override {
    return ::lseek(fd_.get(), static_cast<off_t>(position), SEEK_SET) < 0 ? io_error(errno) : 0;
  }
  bool rereadable() const override { return true; }
  IoResult truncate(std::uint64_t) noexcept override { return ioerror::kAccessDenied; }
  // Which file it is, so that a walk can tell one file met under two paths.
  bool identity(FileIdentity& id) const override {
    struct stat st;
    if (fd_.get() < 0 || ::fstat(fd_.get(), &st) != 0) return false;
    id = {st.st_dev, st.st_ino};
    return true;
  }
  // Its size and times too, so that quernix-add acts later only on the file as it was checked.
  bool state(FileState& state, std::int64_t& now_ns) const override {
    return fd_.get() >= 0 && posix::file_state(fd_.get(), state, now_ns);
  }
  IoResult close() override {
    const int fd = fd_.release();
    return fd >= 0 && ::close(fd) != 0 ? io_error(errno) : 0;
  }

 private:
  posix::FdGuard fd_;
};

EntryKind kind_of(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::File;
  if (S_ISDIR(mode)) return EntryKind::Folder;
  if (S_ISLNK(mode)) return EntryKind::Link;
  return EntryKind::Special;
}

TextKind text_kind(mode_t mode) {
  if (S_ISREG(mode) || S_ISFIFO(mode)) return TextKind::Readable;
  if (S_ISDIR(mode)) return TextKind::Folder;
  if (S_ISCHR(mode)) return TextKind::CharacterDevice;
  if (S_ISBLK(mode)) return TextKind::BlockDevice;
  if (S_ISSOCK(mode)) return TextKind::Socket;
  return TextKind::Other;
}

class PosixWalk final : public Walk {
 public:
  PathLook look(const std::string& path) override {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
      const int error = errno;
      const bool missing = error == ENOENT || error == ENOTDIR;
      return {missing ? PathKind::Missing : PathKind::Unreadable, system_words(error)};
    }
    switch (kind_of(st.st_mode)) {
      case EntryKind::File:
        return {PathKind::File, {}};
      case EntryKind::Folder:
        return {PathKind::Folder, {}};
      default:
        return {PathKind::Special, {}};
    }
  }

  bool list(const std::string& folder, std::vector<FolderEntry>& entries,
            std::string& reason) override {
    entries.clear();
    posix::FdGuard guard(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const int fd = guard.get();
    if (fd < 0) {
      reason = system_words(errno);
      return false;
    }
    const posix::DirStream stream(guard);
    DIR* const dir = stream.get();
    if (dir == nullptr) {
      reason = system_words(errno);
      return false;
    }
    bool ok = true;
    for (;;) {
      errno = 0;
      const dirent* const entry = ::readdir(dir);
      if (entry == nullptr) {
        if (errno != 0) {
          reason = system_words(errno);
          ok = false;
        }
        break;
      }
      const std::string_view name(entry->d_name);
      if (name == "." || name == "..") continue;
      entries.push_back({std::string(name), entry_kind(fd, *entry)});
    }
    return ok;
  }

  OpenedImage open_image(const std::string& path, Follow follow) override {
    OpenedImage out;
    // Looked at without being opened, links not followed unless asked (a link is then looked
    // at as itself): only a regular file is opened, the very one looked at.
    posix::Look look;
    if (look.take(path, follow == Follow::No ? posix::Links::DoNotFollow : posix::Links::Follow) !=
        0) {
      out.reason = system_words(look.system_error());
      return out;
    }
    if (S_ISLNK(look.status().st_mode)) {
      out.reason = kLinkReason;
      return out;
    }
    int fd = -1;
    if (look.open_read_only(fd) != 0) {
      out.reason = look.system_error() != 0 ? system_words(look.system_error()) : kSpecialReason;
      return out;
    }
    out.file = std::make_unique<ReadOnlyFile>(fd);
    out.size = static_cast<std::uint64_t>(look.status().st_size);
    // The open is of the very inode looked at, so the look's status names it.
    out.identity = FileIdentity{static_cast<std::uint64_t>(look.status().st_dev),
                                static_cast<std::uint64_t>(look.status().st_ino)};
    return out;
  }

  OpenedText open_text(const std::string& path) override {
    OpenedText out;
    // Looked at first, links followed (/dev/fd/N leads to the pipe itself): only a regular file
    // or a pipe is opened, and a pipe blocking, so that a FIFO waits for its writer.
    posix::Look look;
    if (look.take(path, posix::Links::Follow) != 0) {
      out.reason = system_words(look.system_error());
      return out;
    }
    const mode_t mode = look.status().st_mode;
    out.kind = text_kind(mode);
    if (out.kind != TextKind::Readable) return out;
    int fd = -1;
    const IoResult opened = S_ISFIFO(mode) ? look.open_pipe_read_only(fd) : look.open_read_only(fd);
    if (opened != 0) {
      out.reason = look.system_error() != 0 ? system_words(look.system_error())
                                            : "replaced by another file while it was opened";
      return out;
    }
    out.size = S_ISREG(mode) ? static_cast<std::uint64_t>(look.status().st_size) : 0;
    out.pipe = S_ISFIFO(mode);
    out.file = std::make_unique<ReadOnlyFile>(fd);
    return out;
  }

 private:
  static EntryKind entry_kind(int dir_fd, const dirent& entry) {
#if defined(_DIRENT_HAVE_D_TYPE) || defined(DT_UNKNOWN)
    switch (entry.d_type) {
      case DT_REG:
        return EntryKind::File;
      case DT_DIR:
        return EntryKind::Folder;
      case DT_LNK:
        return EntryKind::Link;
      case DT_UNKNOWN:
        break;
      default:
        return EntryKind::Special;
    }
#endif
    struct stat st {};
    if (::fstatat(dir_fd, entry.d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
      return EntryKind::File;  // its open then gives the system's reason
    }
    return kind_of(st.st_mode);
  }
};

}  // namespace

std::unique_ptr<Walk> open_walk() { return std::make_unique<PosixWalk>(); }

std::vector<std::string> path_arguments(int argc, char** argv) {
  return argc > 1 ? std::vector<std::string>(argv + 1, argv + argc) : std::vector<std::string>();
}

bool ends_with_separator(const std::string& folder) {
  return !folder.empty() && folder.back() == '/';
}

const char* readable_text_kinds() { return "a regular file or a pipe"; }

}  // namespace platform
