// An open descriptor of a regular file read as a platform::File, for the whole copy into the
// library, which reads the very file that was checked.
#pragma once

#include <unistd.h>

#include <cerrno>

#include "platform/ioerror.h"
#include "platform/platform.h"
#include "system/posix/platform_posix.h"

namespace add {

class FdFile final : public platform::File {
 public:
  explicit FdFile(int fd) : fd_(fd) {}

  platform::IoResult read(std::span<char> into, std::size_t& got) override {
    const int error = platform::posix::read_some(fd_, into, got);
    return error == 0 ? 0 : platform::posix::errno_number(error);
  }
  platform::IoResult write(std::string_view) override { return platform::ioerror::kAccessDenied; }
  platform::IoResult seek(std::uint32_t position) override {
    return ::lseek(fd_, position, SEEK_SET) < 0 ? platform::posix::errno_number(errno) : 0;
  }
  bool rereadable() const override { return true; }
  platform::IoResult truncate(std::uint64_t) noexcept override {
    return platform::ioerror::kAccessDenied;
  }
  platform::IoResult close() override { return 0; }  // the owner closes the descriptor

 private:
  int fd_;
};

}  // namespace add
