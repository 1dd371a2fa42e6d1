// The operations the program takes from the operating system: standard streams, files, the
// directory search, the command line and the end of the process. One implementation per OS
// (platform_posix.cpp, platform_win32.cpp); tests may supply their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ioerror.h"

namespace platform {

// I/O error number of a failed operation, 0 for success (ioerror.h has the table).
using IoResult = std::uint16_t;

// Which file an open file is: its device and file number, where the system has them.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t number = 0;
  bool operator==(const FileIdentity&) const = default;
};

// What the system tells of an open regular file: which file it is, its size and when its data
// and its metadata last changed, in nanoseconds since 1970. Two equal states of one name say
// that the file has not changed in between, unless it changed again within the timestamp
// granularity of its file system: a reader that keeps anything of a file trusts only a state
// whose times are clearly older than its reading.
struct FileState {
  FileIdentity identity;
  std::uint64_t size = 0;
  std::int64_t modified_ns = 0;  // the last write of the data
  std::int64_t changed_ns = 0;   // the last change of the data or of what the system keeps of it
  bool operator==(const FileState&) const = default;
};

// An open file or standard stream. Every call reports its own result; nothing throws.
class File {
 public:
  virtual ~File() = default;
  // Reads up to into.size() bytes; got == 0 with result 0 is the end of the data.
  [[nodiscard]] virtual IoResult read(std::span<char> into, std::size_t& got) = 0;
  // Hands all bytes to the system, as one write statement (a pipe may take them in parts, each
  // once there is room); bytes that the system refuses are a failure.
  [[nodiscard]] virtual IoResult write(std::string_view bytes) = 0;
  [[nodiscard]] virtual IoResult seek(std::uint32_t position) = 0;
  // Whether seek(0) gives the same bytes again: true of a file on disk, false of a pipe or a
  // device, whose bytes are read once.
  virtual bool rereadable() const { return false; }
  // Cuts the file to its first `size` bytes; the next write goes at that end. Safe in a fault
  // handler.
  [[nodiscard]] virtual IoResult truncate(std::uint64_t size) noexcept = 0;
  [[nodiscard]] virtual IoResult close() = 0;
  // Tells whether a name still leads to this very file; false where the system cannot say.
  virtual bool identity(FileIdentity& id) const {
    (void)id;
    return false;
  }
  // The state of a regular file, and the system's clock at the query on the same scale; false
  // for anything else (a pipe, a device), and where the system cannot say.
  virtual bool state(FileState& state, std::int64_t& now_ns) const {
    (void)state;
    (void)now_ns;
    return false;
  }
};

// Whether a File closes its handle when it is done: the standard streams are only borrowed,
// they stay open for the process.
enum class Handle { Owned, Borrowed };

// The three files the program opens, each by its own rules. Every refusal below is the access
// denied error; read-only means no write bit, which holds for root as well. Every open lets
// other openers read the file but never write it while the program holds it.
enum class OpenFor {
  // The delete batch "torol.bat": write-only, created when missing. Refused when the name is a
  // link of any kind (a symbolic link, dangling or not, a reparse point, a second hard link of
  // a file), when it is no regular file on disk, when an existing batch is read-only, and on
  // Windows when it is hidden or system. Held against every other opener (a write lock; on
  // Windows no sharing but reading), and emptied only after all of these checks: a refused file
  // keeps every byte.
  Batch,
  // The catalogue "quernixa.txt": read-only, shared with readers. A directory is refused; a
  // FIFO is opened without blocking on a writer; a regular file is read-locked, so a writer that
  // holds a lock refuses it.
  Catalogue,
  // A candidate image of the scan: for reading and writing, so that a read-only file, a
  // directory, or a file a writer holds is refused. Only regular files (files on disk, not
  // devices or pipes) are opened at all: a scan never blocks on a FIFO nor wakes a device. The
  // batch's own file is refused (on Windows its sharing refuses it). Read-locked while open.
  Candidate,
};

struct SEARCHREC;

// One running directory search of the platform.
class Search {
 public:
  virtual ~Search() = default;
  // Delivers the next matching entry into `rec`: 0, or the search status that ends it.
  virtual std::uint16_t next(SEARCHREC& rec) = 0;
};

struct SEARCHREC {
  std::unique_ptr<Search> FINDHANDLE;  // the running search; empty when none runs
  std::int32_t EXCLUDEATTR = 0;        // attribute bits that exclude an entry
  std::int32_t TIME = 0;               // last write, local time, packed DOS date and time
  std::int32_t SIZE = 0;               // size in bytes, low 32 bits
  std::int32_t ATTR = 0;               // attribute bits of the entry
  std::string NAME;                    // bare name, without the directory part
  // NAME is not the entry's name but the nearest that the system's single-byte (ANSI) code
  // page holds, with `?` for each character it lacks (Windows): opened by NAME, a look-alike
  // (or nothing) would be opened in its place. `true_name` is then the name itself, in UTF-8.
  bool lookalike = false;
  std::string true_name;
};

// Attribute bits of a directory entry.
inline constexpr std::int32_t kAttrHidden = 2;
inline constexpr std::int32_t kAttrSystem = 4;
inline constexpr std::int32_t kAttrVolumeId = 8;
inline constexpr std::int32_t kAttrDirectory = 16;
inline constexpr std::int32_t kAttrArchive = 32;
inline constexpr std::int32_t kAttrAnyFile = 63;

// The attribute bits that exclude an entry from a search for `attributes`: the hidden, system,
// volume-label and directory entries not asked for (an ordinary file is always found).
constexpr std::int32_t excluded_attributes(std::int32_t attributes) noexcept {
  return ~attributes & (kAttrHidden | kAttrSystem | kAttrVolumeId | kAttrDirectory);
}

// How a standard stream shows what is written to it.
enum class Shows {
  // A file, a pipe, a device, a terminal in the program's own code page: every byte as it is.
  Bytes,
  // A terminal whose locale is UTF-8 (POSIX): the program's own texts are converted to UTF-8,
  // texts from outside go as their bytes are.
  Utf8,
  // A console that shows characters, not bytes (Windows): it is handed UTF-8, every text
  // converted from its own character set, and writes the characters (WriteConsoleW).
  Characters,
};

class System {
 public:
  virtual ~System() = default;

  // The words after the program's name, each already cut to 255 bytes.
  virtual std::vector<std::string> arguments() = 0;
  // Which of them were longer and are cut, by their positions in arguments().
  virtual std::vector<std::size_t> cut_arguments() { return {}; }

  virtual File& standard_input() = 0;
  virtual File& standard_output() = 0;

  // Opens `name`, relative to the current directory, by the rules of its role. A failed open
  // leaves `file` empty.
  [[nodiscard]] virtual IoResult open(const std::string& name, OpenFor role,
                                      std::unique_ptr<File>& file) = 0;

  // Directory search by wildcard pattern; 0 while an entry is delivered into `rec`.
  virtual std::uint16_t find_first(const std::string& pattern, std::int32_t attributes,
                                   SEARCHREC& rec) = 0;
  std::uint16_t find_next(SEARCHREC& rec) {
    return rec.FINDHANDLE ? rec.FINDHANDLE->next(rec) : ioerror::kSearchNoMoreFiles;
  }
  void find_close(SEARCHREC& rec) { rec.FINDHANDLE.reset(); }

  // The bytes by which a DEL line of the delete batch names the file `name` (as the directory
  // search gives it), for the program that will run the batch; false when that program cannot
  // be given this name exactly.
  virtual bool batch_name(std::string_view name, std::string& out) = 0;

  // Writes one line of the fatal stop report to standard error; false if it could not.
  virtual bool write_error_line(std::string_view line) noexcept = 0;

  // How standard output and standard error show what is written to them. Bytes by default: the
  // bytes go out as they are.
  virtual Shows output_shows() const noexcept { return Shows::Bytes; }
  virtual Shows error_shows() const noexcept { return Shows::Bytes; }
  // `bytes` of the system's single-byte (ANSI) code page, in which names and typed text come, as
  // UTF-8; where there is no such code page, the bytes as they are.
  virtual std::string ansi_as_utf8(std::string_view bytes) { return std::string(bytes); }
  // Standard error is a terminal, read by a person: a fatal stop report is followed by a line
  // that says in words what went wrong.
  virtual bool error_is_terminal() const noexcept { return false; }
};

// The running process's own system. Call once, at the start.
std::unique_ptr<System> open_system(int argc, char** argv);

}  // namespace platform
