// The catchable signals held back while the catalogue is grown: a SIGINT, SIGTERM or SIGHUP
// that comes meanwhile waits for the append to end and is delivered then, so that no signal
// leaves a part of the records behind. On Windows the console's Ctrl-C and Ctrl-Break (and its
// close, logoff and shutdown) wait alike, and end the program as they would have once the
// append is over.
#pragma once

#include <memory>

namespace add {

class SignalHold {
 public:
  SignalHold();
  SignalHold(const SignalHold&) = delete;
  SignalHold& operator=(const SignalHold&) = delete;
  // Restores what the program had: a signal held back is delivered at once.
  ~SignalHold();

 private:
  // What the hold replaced: the signal mask on Linux.
  struct Before;
  std::unique_ptr<Before> before_;
};

}  // namespace add
