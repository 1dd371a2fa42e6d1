// The catchable signals held back while the catalogue is grown: a SIGINT, SIGTERM or SIGHUP
// that comes meanwhile waits for the append to end and is delivered then, so that no signal
// leaves a part of the records behind.
#pragma once

#include <csignal>

namespace add {

class SignalHold {
 public:
  SignalHold();
  SignalHold(const SignalHold&) = delete;
  SignalHold& operator=(const SignalHold&) = delete;
  // Restores the mask the program had: a signal held back is delivered at once.
  ~SignalHold();

 private:
  sigset_t before_{};
};

}  // namespace add
