// The file system as a walk through a collection of images sees it: what a path names, the
// entries of a folder with their kinds, and images opened for reading only. One implementation
// per OS (posix/walk_posix.cpp, win32/walk_win32.cpp); tests may supply their own.
//
// Names are bytes on POSIX; on Windows they are the system's UTF-16 names in UTF-8 (an unpaired
// surrogate in its generalised form, so that every name the system gives can be opened again).
// On Windows every path (a PATH, a folder's entry, the catalogue, and any folder a companion
// writes into) reaches the system through one rule: as given, or in its `\\?\` form when its
// full path is too long for the system's plain calls; it is shown as given.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace platform {

enum class EntryKind {
  File,     // a regular file
  Folder,   // a folder, not a link to one
  Link,     // a symbolic link, or on Windows a reparse point
  Special,  // a FIFO, a device, a socket: never opened
};

struct FolderEntry {
  std::string name;  // bare name
  EntryKind kind = EntryKind::File;
};

// What a path given by the user names, links followed.
enum class PathKind { Missing, File, Folder, Special, Unreadable };

struct PathLook {
  PathKind kind = PathKind::Missing;
  std::string reason;  // Missing and Unreadable: the system's words
};

// Whether the last part of a path is followed when it is a link: yes for a path the user gave,
// no for an entry found in a folder.
enum class Follow { No, Yes };

// An image opened for reading, or the reason it is not.
struct OpenedImage {
  std::unique_ptr<File> file;  // empty when not opened
  std::uint64_t size = 0;      // the file's size in bytes, when opened
  std::string reason;          // when not opened: the system's words, or what the entry is
  // Which file it is, whatever name reached it (two hard links are one file): the device and
  // inode on POSIX, the volume serial number and file index on Windows; when opened, if the
  // system gives it.
  std::optional<FileIdentity> identity = {};
};

// What a text to be read whole (the catalogue) is: a kind that is read, or the kind refused.
enum class TextKind { Readable, Folder, CharacterDevice, BlockDevice, Socket, Pipe, Other };

// A text opened to be read whole, or why not: the system's words, or a kind that is refused.
struct OpenedText {
  std::unique_ptr<File> file;          // empty when not opened
  std::uint64_t size = 0;              // a regular file's size; 0 for a pipe
  std::string reason;                  // the system's words, when it could not be opened
  TextKind kind = TextKind::Readable;  // another kind: refused without a read
  bool pipe = false;                   // a pipe: it can be read only once, as it comes
};

// The kind in words, as in "the catalogue is a folder".
constexpr const char* kind_words(TextKind kind) {
  switch (kind) {
    case TextKind::Readable:
      return "readable";
    case TextKind::Folder:
      return "a folder";
    case TextKind::CharacterDevice:
      return "a character device";
    case TextKind::BlockDevice:
      return "a block device";
    case TextKind::Socket:
      return "a socket";
    case TextKind::Pipe:
      return "a pipe";
    case TextKind::Other:
      break;
  }
  return "a file of another kind";
}

// The kinds of text that are read, in words: a regular file, and on POSIX a pipe.
const char* readable_text_kinds();

inline constexpr const char* kLinkReason = "a symbolic link";
inline constexpr const char* kSpecialReason = "not a regular file";

class Walk {
 public:
  virtual ~Walk() = default;
  virtual PathLook look(const std::string& path) = 0;
  // The entries of a folder, without "." and "..", in the system's order; false with the reason
  // when the folder cannot be read.
  virtual bool list(const std::string& folder, std::vector<FolderEntry>& entries,
                    std::string& reason) = 0;
  // Opens a regular file read-only, so that read-only media and files without a write bit can be
  // read. Anything else (a FIFO, a device, a folder; a link unless followed) is refused without
  // being opened for reading: a FIFO never blocks the walk, a device never wakes.
  virtual OpenedImage open_image(const std::string& path, Follow follow) = 0;
  // Opens a text to read whole, such as the catalogue, links followed: a regular file, or on
  // POSIX a pipe or FIFO, opened as any reader opens it (a FIFO waits for its writer, reads wait
  // for data until its end). Any other kind is refused by what it is, without being opened for
  // reading: a device never wakes.
  virtual OpenedText open_text(const std::string& path) = 0;

  // Whether this system's programs expand the patterns in their PATHs themselves: on Windows,
  // where the shell hands a program `*.cas` as it was typed.
  virtual bool expands_patterns() const { return false; }
  // The names of the entries of the folder of `pattern` that its last part matches, as the
  // system's directory search matches them ("." and ".." left out), in the system's order; a
  // name that matched only through a short 8.3 name is left out, so that `*.cas` covers what it
  // covers in a folder PATH. False with what the pattern then is: Missing when nothing matches
  // or the folder does not exist, Unreadable when the folder cannot be searched, and the
  // system's words.
  virtual bool search(const std::string& pattern, std::vector<std::string>& names,
                      PathLook& failure) {
    (void)pattern;
    names.clear();
    failure = {PathKind::Missing, "no pattern is expanded here"};
    return false;
  }
};

// The running system's file system.
std::unique_ptr<Walk> open_walk();

// The words of the command line after the program's name, in the form of names above (on
// Windows from the wide command line), so that a PATH opens the file the user named.
std::vector<std::string> path_arguments(int argc, char** argv);

// A separator ends `folder` already: a name is then appended as it is.
bool ends_with_separator(const std::string& folder);

// The separator that joins a folder and a name: `\` on Windows, `/` elsewhere.
#if defined(_WIN32)
inline constexpr char kSeparator = '\\';
#else
inline constexpr char kSeparator = '/';
#endif

}  // namespace platform
