// Opening a file for reading and writing only when it is a regular file, looked at first
// without opening it: a FIFO is never opened (it could block) nor a device (opening one can
// wake it), also when one is swapped in under the name between the look and the open.
#pragma once

#include <sys/stat.h>

#include <string>

#include "platform/platform.h"
#include "system/posix/platform_posix.h"

namespace platform::posix {

// Whether the last part of the name may be a symbolic link that is followed.
enum class Links { Follow, DoNotFollow };

// A look at a file without opening it: an O_PATH descriptor, which reads nothing and wakes no
// device, and what fstat says of it. The descriptor is closed with the look.
class Look {
 public:
  Look() = default;
  Look(const Look&) = delete;
  Look& operator=(const Look&) = delete;
  ~Look() = default;

  // 0, or the I/O error number of a name that leads nowhere. With Links::DoNotFollow a
  // symbolic link is looked at as itself (no regular file).
  [[nodiscard]] IoResult take(const std::string& name, Links links);
  const struct stat& status() const { return status_; }

  // Opens for reading and writing (non-blocking, no controlling terminal, closed on exec) the
  // very file looked at, through /proc/self/fd (its folder opened once a process): no name is
  // looked up again, so no swap can reach another file. Where /proc is missing the name is
  // opened again and the file must be the same one; a FIFO or device swapped in just then
  // could be opened by that open. Only a regular file is opened at all.
  [[nodiscard]] IoResult open_read_write(int& fd_out) const;
  // The same, for reading only: a companion program reads what it has no right to write.
  [[nodiscard]] IoResult open_read_only(int& fd_out) const;
  // The same for a pipe or FIFO, for reading only and blocking, so that a FIFO waits for its
  // writer and every read for its data. Only a pipe or FIFO is opened.
  [[nodiscard]] IoResult open_pipe_read_only(int& fd_out) const;

  // The system's error (errno) of the call that failed last, for words a person reads; 0 when
  // the refusal was the look's own (not a regular file, another file by now).
  int system_error() const { return error_; }

 private:
  [[nodiscard]] IoResult reopen(int access, mode_t type, int& fd_out) const;

  FdGuard fd_{-1};
  mutable int error_ = 0;
  std::string name_;
  Links links_ = Links::Follow;
  struct stat status_ = {};
};

}  // namespace platform::posix
