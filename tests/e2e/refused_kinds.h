// Files of the kinds a program must refuse to read as a text: a socket made in the sandbox, a
// block device where the machine has one.
#pragma once

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "e2e/harness.h"

namespace e2e {

// A Unix-domain socket bound at `name` in work(), left there when the descriptor closes; false
// when the path is too long for a socket's address.
inline bool make_socket(const Sandbox& box, const std::filesystem::path& name) {
  const std::string path = (box.work() / name).string();
  sockaddr_un address{};
  if (path.size() >= sizeof address.sun_path) return false;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return bound;
}

// The first block device in /dev, if any (a container may have none).
inline std::optional<std::string> block_device() {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev", error)) {
    struct stat st {};
    if (::lstat(entry.path().c_str(), &st) == 0 && S_ISBLK(st.st_mode)) {
      return entry.path().string();
    }
  }
  return std::nullopt;
}

}  // namespace e2e
