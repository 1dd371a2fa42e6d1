/*
 * Supplies BatchReader with bytes from a descriptor that it neither owns nor closes.
 */
#include <unistd.h>

#include <cerrno>

#include "torol/torol_batch.h"

namespace torol {

BatchReader::BatchReader(int fd)
    : BatchReader([fd](std::span<char> into, std::size_t& got) {
        got = 0;
        for (;;) {
          const ssize_t n = ::read(fd, into.data(), into.size());
          // A signal arrived before any byte was read, so nothing is lost by repeating.
          if (n < 0 && errno == EINTR) continue;
          if (n < 0) return errno;
          got = static_cast<std::size_t>(n);
          return 0;
        }
      }) {}

}  // namespace torol
