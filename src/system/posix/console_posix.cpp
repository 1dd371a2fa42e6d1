/*
 * Serves the console from descriptors 1 and 2. Whether standard error is a terminal and whether
 * the user's locale is UTF-8 are both asked once, in the constructor, and answered from the stored
 * flags afterwards.
 */
#include <langinfo.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstring>

#include "platform/console.h"
#include "system/posix/platform_posix.h"

namespace platform {
namespace {

bool locale_is_utf8() {
  // Only asked: the program itself keeps working in the "C" locale.
  if (std::setlocale(LC_CTYPE, "") == nullptr) return false;
  const std::string_view codeset = ::nl_langinfo(CODESET);
  const bool utf8 = codeset == "UTF-8" || codeset == "utf8";
  std::setlocale(LC_CTYPE, "C");
  return utf8;
}

class PosixConsole final : public Console {
 public:
  PosixConsole() : error_terminal_(::isatty(STDERR_FILENO) == 1), utf8_(locale_is_utf8()) {}

  bool write_out(std::string_view bytes, std::string& reason) override {
    // Cleared first because write_all also fails when write returns 0, which sets no errno: a
    // value left from an earlier call would be given as the reason.
    errno = 0;
    if (posix::write_all(STDOUT_FILENO, bytes)) return true;
    reason = errno != 0 ? std::strerror(errno) : "the output takes no more";
    return false;
  }
  bool write_err(std::string_view bytes) override { return posix::write_all(STDERR_FILENO, bytes); }
  bool error_is_terminal() const override { return error_terminal_; }
  bool utf8_locale() const override { return utf8_; }

 private:
  bool error_terminal_;
  bool utf8_;
};

}  // namespace

std::unique_ptr<Console> open_console() { return std::make_unique<PosixConsole>(); }

}  // namespace platform
