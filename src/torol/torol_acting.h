// What quernix-torol asks of the system for each file, one definition per system
// (torol_acting_posix.cpp, torol_acting_win32.cpp): the first look at the name, the re-check of
// the file that look found, whether a file is the catalogue's, and the acts on the checked file.
// The runner decides and words everything else alike on both.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "companion/outcome.h"
#include "platform/platform.h"
#include "torol/torol_check.h"

namespace torol {

using companion::Outcome;

// A file to act on: `name` in the folder acted in (the current one, or the one a PATH run
// entered), named `path` in the report.
struct Target {
  std::string name;
  std::string path;
};

// What the first look tells of a file that may be checked.
struct Looked {
  platform::FileIdentity id;
  std::uint64_t size = 0;
};

// The characters that a bare name of the folder never holds, and the one that joins a folder's
// name and a file's in the report.
extern const std::string_view kNotInBareName;
extern const char kSeparator;

class Acting {
 public:
  // The system's own state: torol_acting_posix.h, torol_acting_win32.h.
  struct State;
  explicit Acting(std::unique_ptr<State> state);
  Acting(const Acting&) = delete;
  Acting& operator=(const Acting&) = delete;
  ~Acting();

  State& state() { return *state_; }
  // The system through which the catalogue is opened.
  platform::System& system();

  // Done when `target` may be checked: which file it is and its size in `looked`.
  Outcome first_look(const Target& target, Looked& looked);
  // The re-check of the file the first look found, through `recheck`.
  Outcome recheck(Recheck& recheck, const Target& target, Identified& checked);
  // Whether `id` is the catalogue's file, whatever name leads to it.
  bool is_the_catalogue(const platform::FileIdentity& id);
  // The acts on the checked file.
  Outcome delete_checked(const Target& target, Identified& checked);
  Outcome move_checked(const Target& target, Identified& checked);
  // Into the trash: done with where it now is in `where`.
  Outcome trash_checked(const Target& target, Identified& checked, std::string& where);

 private:
  std::unique_ptr<State> state_;
};

}  // namespace torol
