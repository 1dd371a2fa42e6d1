// The exit statuses of the companion programs: one meaning in quernix-torol, quernix-report and
// quernix-add, as each manual page and --help give them.
#pragma once

namespace companion {

enum class ExitStatus : int {
  AllWell = 0,        // everything done, found or identified
  SomeLeft = 1,       // some image or line not identified, left alone or out; a PATH missing
  Refused = 2,        // refused before anything was done: a usage error, the catalogue
  InternalFault = 3,  // a crash, caught by the frame and reported in one line
};

constexpr int code(ExitStatus status) noexcept { return static_cast<int>(status); }

}  // namespace companion
